#pragma once
// PlayInput: the window's pointers, keys and text, turned into the UI's input and the player's controls.
// Events are gathered as they arrive and applied in the frame's input stage, in order: each pointer goes to
// the UI first (UiInput) and to the touch controls only if the UI does not take it. Then the player gets
// one frame of controls: the touch joystick and WASD/arrows walk, the jump button and Space jump, the look
// area and the mouse with its right button held turn the view. Escape presses the shown button bound to
// "QuitMain" (a level's settings panel). While a text field has the focus the keyboard types instead.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_input.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

class Host;

class PlayInput {
public:
    static constexpr float kMouseDegreesPerPixel = 0.15f;  // right-button look, per window pixel

    explicit PlayInput(SDL_Window* window);

    // Takes one window event. Sizes are the drawable's, in pixels, which pointer positions are scaled to.
    void handle(const SDL_Event& event, int drawableWidth, int drawableHeight);
    // Runs in the input stage: hands this frame's events to the UI and the controls to the player.
    void apply(Host& host, int width, int height);

    const ui::UiInput& ui() const { return m_ui; }
    const ui::TouchControls& controls() const { return m_controls; }

private:
    enum class Kind { Down, Move, Up, Hover, Leave, Text, Compose, Key, Escape, Jump, Look, Cancel };
    struct Event {
        Kind kind;
        int pointer = 0;
        Vector2 position{0.0f};
        std::string text;
        ui::UiKey key = ui::UiKey::Enter;
    };
    static constexpr int kMouse = 0;  // touches count from 1

    Vector2 keyboardWalk() const;
    void updateTextInput(int width, int height);

    SDL_Window* m_window;
    std::vector<Event> m_events;
    ui::UiInput m_ui;
    ui::TouchControls m_controls;
    std::map<std::int64_t, int> m_fingers;  // SDL finger id -> pointer
    int m_nextFinger = 1;
    bool m_mouseLook = false;
    bool m_textInput = false;
};

}  // namespace engine
