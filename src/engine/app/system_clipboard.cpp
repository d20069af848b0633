/*
 * Reads clipboard text through SDL; absent and unreadable text both give "", only the latter
 * logged.
 */
#include "engine/app/system_clipboard.h"

#include <SDL.h>

#include "engine/core/log.h"

namespace engine {

std::string SystemClipboard::text() const {
    if (!SDL_HasClipboardText()) return "";
    char* text = SDL_GetClipboardText();
    if (!text) {
        Log::error(std::string("Clipboard: its text could not be read (") + SDL_GetError() + ")");
        return "";
    }
    // The caller owns SDL's buffer, so copy it before freeing.
    std::string copy(text);
    SDL_free(text);
    return copy;
}

}  // namespace engine
