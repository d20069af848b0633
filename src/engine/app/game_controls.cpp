/*
 * Replays the input queued since the last call against the current scene, then gives the player
 * one combined set of controls. Walking and jumping go to the host's physics, while looking turns
 * the PlayerController directly. The event queue is emptied by each call, but the held walk keys
 * stay until they are set again.
 */
#include "engine/app/game_controls.h"

#include "engine/app/host.h"
#include "engine/core/scene.h"
#include "engine/physics/player_controller.h"
#include "engine/ui/escape_key.h"

namespace engine {

bool GameControls::playerPresent(const Scene& scene) {
    return scene.findFirstObjectOfType<PlayerController>() != nullptr;
}

void GameControls::apply(Host& host, int width, int height) {
    // Taken out before the scene check, so input that arrives while there is no scene is dropped
    // and not replayed into the next one.
    const std::vector<Event> events = std::move(m_events);
    m_events.clear();
    if (!host.engine().hasScene()) return;
    Scene& scene = host.engine().scene();
    const ui::TouchControls::Layout touchLayout = ui::TouchControls::layout(width, height);
    const bool touchShown = playerPresent(scene);
    // Keeps a finger held on the joystick from still counting once the scene has no player.
    if (!touchShown) m_touch.releaseAll();

    bool jump = false;
    Vector2 look(0.0f);
    for (const Event& e : events) {
        // Laid out again for each event: a click may open or close a panel for the next one.
        const ui::UiLayout layout = ui::UiLayout::of(scene, width, height);
        switch (e.kind) {
            case Kind::Down:
                if (!m_ui.pointerDown(layout, e.pointer, e.position) && touchShown)
                    m_touch.pointerDown(touchLayout, e.pointer, e.position);
                break;
            case Kind::Move:
                // The queue does not record which side took the press, so moves and releases are
                // told to both.
                m_ui.pointerMove(layout, e.pointer, e.position);
                m_touch.pointerMove(e.pointer, e.position);
                break;
            case Kind::Up:
                m_ui.pointerUp(layout, e.pointer, e.position);
                m_touch.pointerUp(e.pointer);
                break;
            case Kind::Hover:
                m_ui.setHover(e.position);
                break;
            case Kind::Leave:
                m_ui.clearHover();
                break;
            case Kind::Text:
                m_ui.text(e.text);
                break;
            case Kind::Compose:
                m_ui.setComposition(e.text);
                break;
            case Kind::Key:
                m_ui.key(e.key);
                break;
            case Kind::Escape:
                // Leaving a field first, so the settings panel opens with nothing half typed into.
                m_ui.key(ui::UiKey::Escape);
                if (const EscapeKey* escape = scene.findFirstObjectOfType<EscapeKey>()) escape->press();
                break;
            case Kind::Jump:
                // The focus is tested at the event's own place in the queue, so a jump made before
                // a field gains the focus still counts and one made after it does not.
                jump = jump || !m_ui.focused();
                break;
            case Kind::Look:
                // A pointer held on a widget (a slider being dragged) keeps the view still.
                if (!m_ui.hasPointers()) look += e.position;
                break;
            case Kind::Cancel:
                m_ui.cancelPointers();
                m_touch.releaseAll();
                break;
        }
    }

    Vector2 walk = m_touch.walk() + (m_ui.focused() ? Vector2(0.0f) : m_keyWalk);
    // Two walk keys give (1, 1), of length 1.41, which becomes about (0.71, 0.71), so diagonals
    // are no faster. A sum of length 0.5 stays as it is, so a slow walk remains possible.
    if (glm::length(walk) > 1.0f) walk = glm::normalize(walk);
    // takeJump comes first because || would skip the call if a key had already set `jump`.
    jump = m_touch.takeJump() || jump;
    look += m_touch.takeLook();
    // Sent every frame, zero included, so that letting go of the controls reaches the physics.
    if (PlayerPhysics* physics = host.physics()) physics->setMoveInput(walk, jump);
    if (look != Vector2(0.0f))
        if (auto* player = scene.findFirstObjectOfType<PlayerController>()) player->turn(look.x, look.y);
}

}  // namespace engine
