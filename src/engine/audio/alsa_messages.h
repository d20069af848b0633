#pragma once
// AlsaMessages: ALSA, which SDL's audio may load, writes its own errors straight to stderr, eight raw lines
// for a machine without a sound card before the game has said a word. While one of these is alive (the main
// thread opening the sound device), those messages are gathered here instead, for the caller to say in its
// own log line; afterwards ALSA has its own handler back. Without ALSA there is nothing to catch.
#include <string>
#include <vector>

namespace engine {

class AlsaMessages {
public:
    AlsaMessages();
    ~AlsaMessages();
    AlsaMessages(const AlsaMessages&) = delete;
    AlsaMessages& operator=(const AlsaMessages&) = delete;

    // What ALSA said since this began, one message a line ("function: text").
    const std::vector<std::string>& messages() const;
    // The last message and how many came before it, for one log line; empty when ALSA said nothing.
    std::string summary() const;
};

}  // namespace engine
