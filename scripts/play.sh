#!/usr/bin/env bash
# Plays Yingling: in a window when there is a display, otherwise the whole playthrough headless with
# rendering on, writing a picture of every step and a contact sheet to out/.
set -euo pipefail
cd "$(dirname "$0")/.."
exe=build/release/yingling
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe"
fi
echo "No display: playing the story headless and taking pictures." >&2
mkdir -p out
"$exe" --autoplay --render --screenshots out --log out/yingling.log
echo "Pictures of every step: out/index.html (log: out/yingling.log)"
