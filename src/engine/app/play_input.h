#pragma once
// PlayInput: the window's events as GameControls takes them. Mouse and touch become pointers (the left
// button is a finger; the right button held turns the view), W/A/S/D and the arrows walk, Space jumps,
// Escape goes to the settings panel, and SDL's text input (input methods included) types into the
// focused field, as Ctrl+V pastes the system clipboard's text there. Text input is on only while a field has
// the focus, so walking never opens an input method's window.
#include <cstdint>
#include <map>

#include "engine/app/game_controls.h"
#include "engine/app/system_clipboard.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

class PlayInput {
public:
    static constexpr float kMouseDegreesPerPixel = 0.15f;  // right-button look, per window pixel

    explicit PlayInput(SDL_Window* window);
    PlayInput(const PlayInput&) = delete;  // the controls point at this input's clipboard
    PlayInput& operator=(const PlayInput&) = delete;

    // Takes one window event. Sizes are the drawable's, in pixels, which pointer positions are scaled to.
    void handle(const SDL_Event& event, int drawableWidth, int drawableHeight);
    // Runs in the input stage.
    void apply(Host& host, int width, int height);

    const GameControls& controls() const { return m_controls; }

private:
    static constexpr int kMouse = 0;  // touches count from 1
    void updateTextInput(int width, int height);

    SDL_Window* m_window;
    SystemClipboard m_clipboard;
    GameControls m_controls;
    std::map<std::int64_t, int> m_fingers;  // SDL finger id -> pointer
    int m_nextFinger = 1;
    bool m_mouseLook = false;
    bool m_textInput = false;
};

}  // namespace engine
