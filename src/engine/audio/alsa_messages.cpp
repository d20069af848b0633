#include "engine/audio/alsa_messages.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace engine {

namespace {

// ALSA's error handler type and setter (alsa/error.h), looked up at run time: the game does not link ALSA,
// SDL loads it only when it picks that driver.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt,
                                  ...);
using SetAlsaErrorHandler = int (*)(AlsaErrorHandler handler);

std::vector<std::string> s_gathered;

void onAlsaMessage(const char* /*file*/, int /*line*/, const char* function, int /*err*/, const char* fmt,
                   ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    s_gathered.push_back(std::string(function ? function : "?") + ": " + text);
}

// Loads ALSA once, for the life of the process, so that the handler stays set in the same copy SDL uses.
SetAlsaErrorHandler alsaHandlerSetter() {
    static const SetAlsaErrorHandler setter = [] {
        void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
        return library ? reinterpret_cast<SetAlsaErrorHandler>(dlsym(library, "snd_lib_error_set_handler"))
                       : nullptr;
    }();
    return setter;
}

}  // namespace

AlsaMessages::AlsaMessages() {
    s_gathered.clear();
    if (const SetAlsaErrorHandler set = alsaHandlerSetter()) set(&onAlsaMessage);
}

AlsaMessages::~AlsaMessages() {
    // ALSA's own handler again: later messages come from SDL's audio thread, which the log is not for.
    if (const SetAlsaErrorHandler set = alsaHandlerSetter()) set(nullptr);
    s_gathered.clear();
}

const std::vector<std::string>& AlsaMessages::messages() const {
    return s_gathered;
}

std::string AlsaMessages::summary() const {
    if (s_gathered.empty()) return "";
    // The last is the one that gave up; those before it are the configurations tried on the way.
    std::string text = "ALSA: " + s_gathered.back();
    if (s_gathered.size() > 1)
        text += " (after " + std::to_string(s_gathered.size() - 1) + " other messages)";
    return text;
}

}  // namespace engine
