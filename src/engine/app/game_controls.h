#pragma once
// GameControls: what a person does, as the game takes it. Input arrives as it happens (pointers, keys,
// text) and is applied in the frame's input stage, in order: each pointer goes to the UI first (UiInput)
// and to the touch controls only if the UI does not take it. Then the player gets one frame of controls:
// the touch joystick and the walk keys walk, the jump button and the jump key jump, the look area and the
// mouse look turn the view. Escape leaves a text field and presses what the scene's EscapeKey names (an
// open panel's close button, else the button that opens the settings). While a text field has the focus
// the keyboard types instead of walking and jumping.
//
// Positions are frame pixels, y down, of a frame `width` x `height` as apply is told.
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_input.h"

namespace engine {

class Host;
class Scene;

class GameControls {
public:
    // Whether a scene has a player to move, and so shows the touch controls.
    static bool playerPresent(const Scene& scene);

    void pointerDown(int pointer, const Vector2& position) { push({Kind::Down, pointer, position}); }
    void pointerMove(int pointer, const Vector2& position) { push({Kind::Move, pointer, position}); }
    void pointerUp(int pointer, const Vector2& position) { push({Kind::Up, pointer, position}); }
    void hover(const Vector2& position) { push({Kind::Hover, 0, position}); }
    void leave() { push({Kind::Leave}); }
    // Lets go of every pointer without clicking (the window lost the focus).
    void cancel() { push({Kind::Cancel}); }
    void text(std::string utf8) { push({Kind::Text, 0, {}, std::move(utf8)}); }
    void compose(std::string utf8) { push({Kind::Compose, 0, {}, std::move(utf8)}); }
    void key(ui::UiKey key) { push({Kind::Key, 0, {}, {}, key}); }
    void escape() { push({Kind::Escape}); }
    void jump() { push({Kind::Jump}); }
    // Mouse look: yaw right and pitch down, in degrees.
    void look(const Vector2& degrees) { push({Kind::Look, 0, degrees}); }
    // The walk keys held now: x right, y forward, each -1..1.
    void setKeyWalk(const Vector2& walk) { m_keyWalk = walk; }

    // Runs in the input stage.
    void apply(Host& host, int width, int height);

    // Where Ctrl+V's text comes from (the key arrives as ui::UiKey::Paste); it must outlive these controls.
    void setClipboard(const ui::Clipboard* clipboard) { m_ui.setClipboard(clipboard); }

    const ui::UiInput& ui() const { return m_ui; }
    const ui::TouchControls& touch() const { return m_touch; }

private:
    enum class Kind { Down, Move, Up, Hover, Leave, Text, Compose, Key, Escape, Jump, Look, Cancel };
    struct Event {
        Kind kind;
        int pointer = 0;
        Vector2 position{0.0f};
        std::string text;
        ui::UiKey key = ui::UiKey::Enter;
    };
    void push(Event event) { m_events.push_back(std::move(event)); }

    std::vector<Event> m_events;
    ui::UiInput m_ui;
    ui::TouchControls m_touch;
    Vector2 m_keyWalk{0.0f};
};

}  // namespace engine
