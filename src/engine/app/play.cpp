#include "engine/app/play.h"

#include <cstdio>

#include "engine/app/host.h"
#include "engine/audio/audio_device.h"
#include "engine/core/services.h"

namespace engine {

int play() {
    // Until the window exists this plays the title headless for a few seconds.
    Host host;
    host.setPhysics(createPhysics(host));
    host.setAudio(AudioDevice::open(host.engine()));
    if (!host.launch("Start")) return 1;
    constexpr float kFrameTime = 1.0f / 60.0f;
    for (int frame = 0; frame < 300 && !Application::quitRequested(); ++frame) host.frame(kFrameTime);
    std::printf("yingling: played the title headless for 5 s (no window in this build)\n");
    return 0;
}

}  // namespace engine
