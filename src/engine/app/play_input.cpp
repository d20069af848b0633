#include "engine/app/play_input.h"

#include <SDL.h>

#include "engine/app/host.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/player_controller.h"
#include "engine/ui/widgets.h"

namespace engine {

PlayInput::PlayInput(SDL_Window* window) : m_window(window) {
    // SDL starts with text input on; it is on only while a field has the focus, so that walking with WASD
    // never opens an input method's window.
    SDL_StopTextInput();
}

void PlayInput::handle(const SDL_Event& e, int drawableWidth, int drawableHeight) {
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(m_window, &windowWidth, &windowHeight);
    const Vector2 toDrawable(windowWidth > 0 ? float(drawableWidth) / windowWidth : 1.0f,
                             windowHeight > 0 ? float(drawableHeight) / windowHeight : 1.0f);
    auto push = [this](Event event) { m_events.push_back(std::move(event)); };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the touch itself comes as a finger
            const Vector2 at = Vector2(e.button.x, e.button.y) * toDrawable;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (e.button.button == SDL_BUTTON_LEFT) push({down ? Kind::Down : Kind::Up, kMouse, at});
            if (e.button.button == SDL_BUTTON_RIGHT) m_mouseLook = down;
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            const Vector2 at = Vector2(e.motion.x, e.motion.y) * toDrawable;
            push({(e.motion.state & SDL_BUTTON_LMASK) ? Kind::Move : Kind::Hover, kMouse, at});
            if (m_mouseLook)
                push({Kind::Look, kMouse, Vector2(e.motion.xrel, e.motion.yrel) * kMouseDegreesPerPixel});
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const Vector2 at(e.tfinger.x * drawableWidth, e.tfinger.y * drawableHeight);
            if (e.type == SDL_FINGERDOWN) m_fingers[e.tfinger.fingerId] = m_nextFinger++;
            const auto it = m_fingers.find(e.tfinger.fingerId);
            if (it == m_fingers.end()) break;
            const Kind kind = e.type == SDL_FINGERDOWN ? Kind::Down
                              : e.type == SDL_FINGERUP ? Kind::Up
                                                       : Kind::Move;
            push({kind, it->second, at});
            if (e.type == SDL_FINGERUP) m_fingers.erase(it);
            break;
        }
        case SDL_TEXTINPUT:
            push({Kind::Text, 0, {}, e.text.text});
            break;
        case SDL_TEXTEDITING:
            push({Kind::Compose, 0, {}, e.edit.text});
            break;
        case SDL_KEYDOWN:
            switch (e.key.keysym.sym) {
                case SDLK_ESCAPE:
                    if (!e.key.repeat) push({Kind::Escape});
                    break;
                case SDLK_SPACE:
                    if (!e.key.repeat) push({Kind::Jump});
                    break;
                case SDLK_BACKSPACE:
                    push({Kind::Key, 0, {}, {}, ui::UiKey::Backspace});
                    break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    push({Kind::Key, 0, {}, {}, ui::UiKey::Enter});
                    break;
                case SDLK_v:
                    if ((e.key.keysym.mod & KMOD_CTRL) && SDL_HasClipboardText()) {
                        char* pasted = SDL_GetClipboardText();
                        push({Kind::Text, 0, {}, pasted ? pasted : ""});
                        SDL_free(pasted);
                    }
                    break;
                default:
                    break;
            }
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) push({Kind::Leave});
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                m_mouseLook = false;
                m_fingers.clear();
                push({Kind::Cancel});
            }
            break;
        default:
            break;
    }
}

Vector2 PlayInput::keyboardWalk() const {
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    Vector2 walk(0.0f);
    if (keys[SDL_SCANCODE_W] || keys[SDL_SCANCODE_UP]) walk.y += 1.0f;
    if (keys[SDL_SCANCODE_S] || keys[SDL_SCANCODE_DOWN]) walk.y -= 1.0f;
    if (keys[SDL_SCANCODE_D] || keys[SDL_SCANCODE_RIGHT]) walk.x += 1.0f;
    if (keys[SDL_SCANCODE_A] || keys[SDL_SCANCODE_LEFT]) walk.x -= 1.0f;
    return walk;
}

void PlayInput::apply(Host& host, int width, int height) {
    const std::vector<Event> events = std::move(m_events);
    m_events.clear();
    if (!host.engine().hasScene()) return;
    Scene& scene = host.engine().scene();
    const ui::TouchControls::Layout controlsLayout = ui::TouchControls::layout(width, height);
    const bool controlsShown = ui::TouchControls::shownIn(scene);
    if (!controlsShown) m_controls.releaseAll();

    bool jump = false;
    Vector2 look(0.0f);
    for (const Event& e : events) {
        // Laid out again for each event: a click may open or close a panel for the next one.
        const ui::UiLayout layout = ui::UiLayout::of(scene, width, height);
        switch (e.kind) {
            case Kind::Down:
                if (!m_ui.pointerDown(layout, e.pointer, e.position) && controlsShown)
                    m_controls.pointerDown(controlsLayout, e.pointer, e.position);
                break;
            case Kind::Move:
                m_ui.pointerMove(layout, e.pointer, e.position);
                m_controls.pointerMove(e.pointer, e.position);
                if (e.pointer == kMouse) m_ui.setHover(e.position);
                break;
            case Kind::Up:
                m_ui.pointerUp(layout, e.pointer, e.position);
                m_controls.pointerUp(e.pointer);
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
                ui::UiInput::pressShownButton(scene, "QuitMain");
                break;
            case Kind::Jump:
                jump = jump || !m_ui.focused();
                break;
            case Kind::Look:
                // A pointer held on a widget (a slider being dragged) keeps the view still.
                if (!m_ui.hasPointers()) look += e.position;
                break;
            case Kind::Cancel:
                m_ui.cancelPointers();
                m_controls.releaseAll();
                break;
        }
    }
    updateTextInput(width, height);

    Vector2 walk = m_controls.walk() + (m_ui.focused() ? Vector2(0.0f) : keyboardWalk());
    if (glm::length(walk) > 1.0f) walk = glm::normalize(walk);
    jump = m_controls.takeJump() || jump;
    look += m_controls.takeLook();
    if (PlayerPhysics* physics = host.physics()) physics->setMoveInput(walk, jump);
    if (look != Vector2(0.0f))
        if (auto* player = scene.findFirstObjectOfType<PlayerController>()) player->turn(look.x, look.y);
}

void PlayInput::updateTextInput(int width, int height) {
    InputField* field = m_ui.focused();
    if (field && !m_textInput) {
        // The input method's window opens beside the field.
        int windowWidth = 0, windowHeight = 0;
        SDL_GetWindowSize(m_window, &windowWidth, &windowHeight);
        const float toWindow = width > 0 ? float(windowWidth) / width : 1.0f;
        const ui::UiLayout layout = ui::UiLayout::of(field->gameObject().scene(), width, height);
        for (const ui::UiElement& e : layout.elements())
            if (e.input == field) {
                SDL_Rect rect{int(e.rect.min.x * toWindow), int(e.rect.min.y * toWindow),
                              int(e.rect.size().x * toWindow), int(e.rect.size().y * toWindow)};
                SDL_SetTextInputRect(&rect);
            }
        SDL_StartTextInput();
        m_textInput = true;
    } else if (!field && m_textInput) {
        SDL_StopTextInput();
        m_textInput = false;
    }
}

}  // namespace engine
