/*
 * Turns SDL's events and key state into calls on GameControls. handle() takes events as they
 * arrive and passes on pointers, keys and text; apply() runs once a frame, adds the walking
 * direction from the keyboard's present state, lets the controls act on the host and then switches
 * SDL's text input to match the focus. The controls work in drawable pixels, so window positions
 * are scaled on the way in, and scaled back for the input method's rectangle.
 */
#include "engine/app/play_input.h"

#include <SDL.h>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/widgets.h"

namespace engine {

PlayInput::PlayInput(SDL_Window* window) : m_window(window) {
    // Must agree with m_textInput, which starts false: updateTextInput() acts on changes only and
    // would leave text input on until a field had gained and lost the focus.
    SDL_StopTextInput();  // SDL starts with it on
    m_controls.setClipboard(&m_clipboard);
}

void PlayInput::handle(const SDL_Event& e, int drawableWidth, int drawableHeight) {
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(m_window, &windowWidth, &windowHeight);
    // A window 1280 wide with a drawable of 2560 gives 2, so a click at x 100 lands at 200. A
    // window size of 0 gives 1 instead of a division by zero.
    const Vector2 toDrawable(windowWidth > 0 ? float(drawableWidth) / windowWidth : 1.0f,
                             windowHeight > 0 ? float(drawableHeight) / windowHeight : 1.0f);
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the touch itself comes as a finger
            const Vector2 at = Vector2(e.button.x, e.button.y) * toDrawable;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (e.button.button == SDL_BUTTON_LEFT) {
                if (down)
                    m_controls.pointerDown(kMouse, at);
                else
                    m_controls.pointerUp(kMouse, at);
            }
            if (e.button.button == SDL_BUTTON_RIGHT) m_mouseLook = down;
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            const Vector2 at = Vector2(e.motion.x, e.motion.y) * toDrawable;
            // Only a held left button drags the pointer, as a finger would; hover is told of every
            // move.
            if (e.motion.state & SDL_BUTTON_LMASK) m_controls.pointerMove(kMouse, at);
            m_controls.hover(at);
            // Uses the unscaled movement, so a turn feels the same at any pixel density: 40 window
            // pixels are 6 degrees.
            if (m_mouseLook) m_controls.look(Vector2(e.motion.xrel, e.motion.yrel) * kMouseDegreesPerPixel);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window, so they are multiplied by the
            // drawable's size directly.
            const Vector2 at(e.tfinger.x * drawableWidth, e.tfinger.y * drawableHeight);
            // Numbers only count up from 1, so a new touch never shares one with the mouse (0) or
            // with an earlier touch.
            if (e.type == SDL_FINGERDOWN) m_fingers[e.tfinger.fingerId] = m_nextFinger++;
            const auto it = m_fingers.find(e.tfinger.fingerId);
            // A finger still down when the focus was lost is no longer in the map; its later
            // events are dropped until it touches anew.
            if (it == m_fingers.end()) break;
            if (e.type == SDL_FINGERDOWN) m_controls.pointerDown(it->second, at);
            if (e.type == SDL_FINGERMOTION) m_controls.pointerMove(it->second, at);
            if (e.type == SDL_FINGERUP) {
                m_controls.pointerUp(it->second, at);
                m_fingers.erase(it);
            }
            break;
        }
        case SDL_TEXTINPUT:
            m_controls.text(e.text.text);
            break;
        case SDL_TEXTEDITING:
            m_controls.compose(e.edit.text);
            break;
        case SDL_KEYDOWN:
            switch (e.key.keysym.sym) {
                case SDLK_ESCAPE:
                    if (!e.key.repeat) m_controls.escape();
                    break;
                case SDLK_SPACE:
                    if (!e.key.repeat) m_controls.jump();
                    break;
                case SDLK_BACKSPACE:
                    // Repeats are let through here, unlike Escape and Space, so holding the key
                    // goes on deleting.
                    m_controls.key(ui::UiKey::Backspace);
                    break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    m_controls.key(ui::UiKey::Enter);
                    break;
                case SDLK_v:
                    // A plain v is typed through SDL_TEXTINPUT; only with Ctrl does the key itself
                    // matter.
                    if (e.key.keysym.mod & KMOD_CTRL) m_controls.key(ui::UiKey::Paste);
                    break;
                default:
                    break;
            }
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) m_controls.leave();
            // The releases may go to another window, so whatever is held is let go now rather than
            // staying stuck.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                m_mouseLook = false;
                m_fingers.clear();
                m_controls.cancel();
            }
            break;
        default:
            break;
    }
}

void PlayInput::apply(Host& host, int width, int height) {
    // Polled rather than gathered from events, so held keys count in each frame. Scancodes name
    // positions on the keyboard, which keeps W/A/S/D in place on other layouts. Opposite keys
    // cancel out: W with S gives 0.
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    Vector2 walk(0.0f);
    if (keys[SDL_SCANCODE_W] || keys[SDL_SCANCODE_UP]) walk.y += 1.0f;
    if (keys[SDL_SCANCODE_S] || keys[SDL_SCANCODE_DOWN]) walk.y -= 1.0f;
    if (keys[SDL_SCANCODE_D] || keys[SDL_SCANCODE_RIGHT]) walk.x += 1.0f;
    if (keys[SDL_SCANCODE_A] || keys[SDL_SCANCODE_LEFT]) walk.x -= 1.0f;
    m_controls.setKeyWalk(walk);
    m_controls.apply(host, width, height);
    // Last, so that it sees the focus as this frame's input left it.
    updateTextInput(width, height);
}

void PlayInput::updateTextInput(int width, int height) {
    InputField* field = m_controls.ui().focused();
    if (field && !m_textInput) {
        // The input method's window opens beside the field.
        int windowWidth = 0, windowHeight = 0;
        SDL_GetWindowSize(m_window, &windowWidth, &windowHeight);
        // Back from drawable to window pixels: a window of 1280 over a drawable of 2560 gives 0.5,
        // so x 400 becomes 200.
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
