#include "engine/app/scenario.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

#include "engine/app/contact_sheet.h"
#include "engine/app/host.h"
#include "engine/app/player_walk.h"
#include "engine/app/quality_choice.h"
#include "engine/core/class_info.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/io/data_root.h"
#include "engine/io/text_file.h"
#include "engine/physics/player_controller.h"
#include "engine/render/camera.h"
#include "engine/render/profiler.h"
#include "engine/ui/widgets.h"

namespace engine {

namespace {

constexpr double kLongestWaitSeconds = 1e7;
// The most frames one line may run: over four hours of game time at 60 frames a second. A larger count is
// a typo (or a frame time far too small), not a test, and would hang the run.
constexpr long long kMostFramesPerLine = 1000000;

// [SECTION] Parsing

struct Address {
    std::string className;
    size_t index = 0;
    std::string field;
};

// Every number a line gives ends up as a float (frame time, slider value, position), so one a float
// cannot hold is refused here rather than met at run time.
bool parseNumber(const std::string& word, double& out) {
    const char* end = word.data() + word.size();
    auto result = std::from_chars(word.data(), end, out);
    return result.ec == std::errc() && result.ptr == end && std::abs(out) <= FLT_MAX;
}

// A number of a line that parse() has already accepted.
double numberOf(const std::string& word) {
    double out = 0.0;
    parseNumber(word, out);
    return out;
}
float floatOf(const std::string& word) {
    return static_cast<float>(numberOf(word));
}

bool parseCount(const std::string& word, long long& out) {
    const char* end = word.data() + word.size();
    auto result = std::from_chars(word.data(), end, out);
    return result.ec == std::errc() && result.ptr == end && out >= 0;
}

// "C#i.F" or "C.F"
bool parseAddress(const std::string& word, Address& out) {
    const size_t dot = word.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 >= word.size()) return false;
    std::string head = word.substr(0, dot);
    out.field = word.substr(dot + 1);
    out.index = 0;
    const size_t hash = head.find('#');
    if (hash != std::string::npos) {
        long long index;
        if (!parseCount(head.substr(hash + 1), index)) return false;
        out.index = static_cast<size_t>(index);
        head = head.substr(0, hash);
    }
    out.className = head;
    return !head.empty();
}

// "Class.Name": something on each side of the first dot.
bool isQualifiedName(const std::string& word) {
    const size_t dot = word.find('.');
    return dot != std::string::npos && dot != 0 && dot + 1 != word.size();
}

// Splits off the first word; `rest` is what follows the one separating space, verbatim. `line` and `rest`
// may be the same string, so the word is taken before `rest` is written.
std::string firstWord(const std::string& line, std::string& rest) {
    const size_t space = line.find(' ');
    std::string word = line.substr(0, space);
    rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    return word;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

struct Grammar {
    const char* command;
    int minWords, maxWords;  // words after the command; TEXT commands count words before the text
    bool takesText;
};

// One table for what each command accepts; the runner's dispatch below follows the same names.
const Grammar kGrammar[] = {
    {"dt", 1, 1, false},          {"frames", 1, 1, false},       {"wait", 1, 1, false},
    {"load", 1, 1, false},        {"press", 1, 1, false},        {"type", 1, 1, true},
    {"slide", 2, 2, false},       {"click", 1, 2, false},        {"goto", 1, 4, false},
    {"look", 1, 4, false},        {"walk", 1, 1, false},         {"physics", 1, 1, false},
    {"place", 3, 3, false},       {"mark", 0, 0, false},         {"screenshot", 1, 1, false},
    {"step", 0, 0, true},         {"expect scene", 1, 1, false}, {"expect static", 2, 2, false},
    {"expect text", 1, 1, true},  {"expect shown", 2, 2, false}, {"expect log", 0, 0, true},
    {"expect nolog", 0, 0, true}, {"expect logs", 1, 1, true},   {"expect field", 2, 2, false},
};

// Checks the arguments of a parsed line beyond their count; returns an empty string when fine.
std::string checkArguments(const ScenarioLine& line) {
    const auto& a = line.args;
    const std::string& c = line.command;
    Address address;
    double number;
    long long count;
    auto needAddress = [&](size_t i) {
        return parseAddress(a[i], address) ? "" : "bad address '" + a[i] + "'";
    };
    auto needNumber = [&](size_t i) { return parseNumber(a[i], number) ? "" : "bad number '" + a[i] + "'"; };
    if (c == "dt") {
        if (!parseNumber(a[0], number) || static_cast<float>(number) <= 0.0f)
            return "bad frame time '" + a[0] + "'";
    } else if (c == "frames") {
        if (!parseCount(a[0], count)) return "bad frame count '" + a[0] + "'";
    } else if (c == "wait") {
        // A frame count must come of it: more than a few months of game time is a typo, not a wait.
        if (!parseNumber(a[0], number) || number < 0 || number > kLongestWaitSeconds)
            return "bad number of seconds '" + a[0] + "'";
    } else if (c == "press") {
        if (!isQualifiedName(a[0])) return "expected Class.Handler";
    } else if (c == "type" || c == "expect text" || c == "walk" || c == "expect field" ||
               c == "expect shown") {
        if (auto e = needAddress(0); !e.empty()) return e;
        if (c == "expect shown" && a[1] != "true" && a[1] != "false") return "expected true or false";
    } else if (c == "slide") {
        if (auto e = needAddress(0); !e.empty()) return e;
        return needNumber(1);
    } else if (c == "click") {
        if (auto e = needAddress(0); !e.empty()) return e;
        if (a.size() == 2 && !parseCount(a[1], count)) return "bad element index '" + a[1] + "'";
    } else if (c == "goto" || c == "look") {
        if (auto e = needAddress(0); !e.empty()) return e;
        if (a.size() != 1 && a.size() != 4) return "expected an address and an optional offset dx dy dz";
        for (size_t i = 1; i < a.size(); ++i)
            if (auto e = needNumber(i); !e.empty()) return e;
    } else if (c == "physics") {
        if (a[0] != "on" && a[0] != "off") return "expected on or off";
    } else if (c == "place") {
        for (size_t i = 0; i < 3; ++i)
            if (auto e = needNumber(i); !e.empty()) return e;
    } else if (c == "expect static") {
        if (!isQualifiedName(a[0])) return "expected Class.Static";
    } else if (c == "expect logs") {
        if (!parseCount(a[0], count)) return "bad count '" + a[0] + "'";
    }
    return "";
}

// The frames a `wait` runs at the frame time as written: 0.02 as a float is a little under 0.02, and
// "wait 1" at "dt 0.02" is 50 frames, not 51. A double, so that a count past any integer is seen as such.
double framesToWait(double seconds, double dtAsWritten) {
    return std::ceil(seconds / dtAsWritten - 1e-6);
}

// [SECTION] Running

class Run {
public:
    Run(Host& host, const std::string& file, const ScenarioOptions& options)
        : m_host(host), m_file(file), m_options(options), m_cursor(host.logStart()) {}

    // Returns an empty string on success, else the failure text after "FILE:LINE: ".
    std::string execute(const ScenarioLine& line) {
        const auto& a = line.args;
        const std::string& c = line.command;
        if (c == "dt") {
            m_dtAsWritten = numberOf(a[0]);
            m_dt = static_cast<float>(m_dtAsWritten);
        } else if (c == "frames") {
            runFrames(std::stoll(a[0]));
        } else if (c == "wait") {
            runFrames(static_cast<long long>(framesToWait(numberOf(a[0]), m_dtAsWritten)));
        } else if (c == "load") {
            m_host.queueInput([this, name = a[0]] { m_host.engine().requestLoad(name); });
            runFrames(1);
        } else if (c == "press") {
            return press(a[0]);
        } else if (c == "type") {
            return useWidget<InputField>(a[0], 0, "input field",
                                         [&](InputField& field) { field.text = line.text; });
        } else if (c == "slide") {
            const float value = floatOf(a[1]);
            return useWidget<Slider>(a[0], 0, "slider", [value](Slider& s) { s.setValue(value); });
        } else if (c == "click") {
            const size_t element = a.size() == 2 ? std::stoul(a[1]) : 0;
            return useWidget<Button>(a[0], element, "button", [](Button& b) { b.click(); });
        } else if (c == "goto") {
            return goTo(a);
        } else if (c == "look") {
            return lookAt(a);
        } else if (c == "walk") {
            std::string failure;
            GameObject* target = objectOf(referenced(a[0], 0, failure));
            return target ? walkPlayer(m_host, *target, a[0], m_dt) : failure;
        } else if (c == "physics") {
            m_host.setPhysicsEnabled(a[0] == "on");
        } else if (c == "place") {
            return placePlayer({floatOf(a[0]), floatOf(a[1]), floatOf(a[2])});
        } else if (c == "mark") {
            m_cursor = Log::lines().size();
        } else if (c == "screenshot") {
            return screenshot(a[0]);
        } else if (c == "step") {
            return step(line.text);
        } else if (c.rfind("expect ", 0) == 0) {
            return expect(line);
        }
        return "";
    }

    std::string finish() {
        if (std::string failure = pictureOfOpenStep(); !failure.empty()) return failure;
        if (!m_options.screenshotDir.empty() && !m_pictures.empty()) {
            std::string error;
            if (!writeContactSheet(m_options.screenshotDir, m_pictures, error)) return error;
            if (m_options.onProgress)
                m_options.onProgress("contact sheet: " + m_options.screenshotDir + "/index.html");
        }
        return "";
    }

    // The one line a passing run ends with.
    std::string summary(size_t linesRun) const {
        char figures[128];
        std::snprintf(figures, sizeof figures, "passed: %zu lines run, %llu frames, %.2f s of game time",
                      linesRun, static_cast<unsigned long long>(m_host.engine().frameCount()),
                      m_host.engine().time());
        std::string text = m_file + ": " + figures;
        // Pictures are taken at steps: without any, a contact sheet would be an empty page.
        if (!m_options.screenshotDir.empty() && m_steps == 0)
            text += "; no step lines, so no pictures in " + m_options.screenshotDir;
        return text;
    }

private:
    void runFrames(long long count) {
        for (long long i = 0; i < count; ++i) m_host.frame(m_dt);
    }

    Scene* scene() { return m_host.engine().hasScene() ? &m_host.engine().scene() : nullptr; }
    std::string sceneName() { return scene() ? scene()->name() : "(none)"; }

    // The component C#i, or a failure text.
    Component* component(const Address& address, std::string& failure) {
        Scene* s = scene();
        const auto& list = s ? s->componentsOfClass(address.className) : std::vector<Ref<Component>>();
        const std::string name = address.className + "#" + std::to_string(address.index);
        if (address.index >= list.size()) {
            failure = "expected " + name + " in scene " + sceneName() + ", got " +
                      std::to_string(list.size()) + " " + address.className + " component(s)";
            return nullptr;
        }
        Component* c = list[address.index].get();
        if (!c) failure = "expected " + name + ", got a destroyed component";
        return c;
    }

    const FieldInfo* field(Component& c, const Address& address, std::string& failure) {
        const FieldInfo* info = c.classInfo().findField(address.field);
        if (!info) failure = "expected a field " + address.field + " of " + address.className + ", got none";
        return info;
    }

    // The object or component a reference field points at (element `element` of a list field). An asset
    // is no answer: every caller goes on to the scene object.
    // The component and field an address "C#i.F" names; a null field with a failure text if either is
    // missing.
    std::pair<Component*, const FieldInfo*> addressedField(const std::string& word, std::string& failure) {
        Address address;
        parseAddress(word, address);
        Component* c = component(address, failure);
        return {c, c ? field(*c, address, failure) : nullptr};
    }

    Object* referenced(const std::string& word, size_t element, std::string& failure) {
        const auto [c, info] = addressedField(word, failure);
        if (!info) return nullptr;
        Object* target = info->target(*c, element);
        if (!target) {
            failure = "expected " + word + " to reference an object, got null or destroyed";
            return nullptr;
        }
        if (!objectOf(target)) {
            failure = "expected " + word + " to reference an object, got an asset";
            return nullptr;
        }
        return target;
    }

    static GameObject* objectOf(Object* target) {
        if (auto* object = dynamic_cast<GameObject*>(target)) return object;
        if (auto* c = dynamic_cast<Component*>(target)) return &c->gameObject();
        return nullptr;
    }

    // The component of type W a reference names: the referenced component itself, or one on the object.
    template <class W>
    static W* componentOf(Object* target) {
        if (W* own = dynamic_cast<W*>(target)) return own;
        GameObject* object = objectOf(target);
        return object ? object->getComponent<W>() : nullptr;
    }

    // `use` runs on the widget in the next frame's input stage, as a touch would: only if the widget is
    // still shown then. The frame's start code runs before its input, so a widget that a component hides
    // at start was never there to be touched, though the scene file shows it.
    template <class W, class F>
    std::string inputInNextFrame(W& widget, const char* kind, F use) {
        auto reached = std::make_shared<bool>(false);
        m_host.queueInput([ref = Ref<W>(&widget), use, reached] {
            W* w = ref.get();
            if (!w || !w->isActiveAndEnabled()) return;
            *reached = true;
            use(*w);
        });
        const std::string path = widget.gameObject().path();
        runFrames(1);
        if (*reached) return "";
        return std::string("expected the ") + kind + " " + path +
               " to be shown at the frame's input, got hidden by then";
    }

    template <class W, class F>
    std::string useWidget(const std::string& word, size_t element, const char* kind, F use) {
        std::string failure;
        Object* target = referenced(word, element, failure);
        if (!target) return failure;
        GameObject* object = objectOf(target);
        W* widget = componentOf<W>(target);
        if (!widget) return std::string("expected ") + word + " to be a " + kind + ", got " + object->path();
        if (!widget->isActiveAndEnabled())
            return std::string("expected the ") + kind + " " + object->path() + " to be shown, got hidden";
        return inputInNextFrame(*widget, kind, use);
    }

    std::string press(const std::string& word) {
        const size_t dot = word.find('.');
        const std::string className = word.substr(0, dot), handler = word.substr(dot + 1);
        Scene* s = scene();
        Button* shown = nullptr;
        int hidden = 0;
        if (s)
            for (const auto& object : s->objects())
                for (Button* button : object->getComponents<Button>()) {
                    bool bound = false;
                    for (const Binding& b : button->onClick) bound = bound || b.bindsTo(className, handler);
                    if (!bound) continue;
                    if (button->isActiveAndEnabled() && button->interactable) {
                        if (!shown) shown = button;
                    } else {
                        ++hidden;
                    }
                }
        if (!shown)
            return "expected a shown button bound to " + word + ", got " +
                   (hidden ? std::to_string(hidden) + " hidden" : std::string("none"));
        return inputInNextFrame(*shown, "button", [](Button& b) { b.click(); });
    }

    std::string placePlayer(const Vector3& position) {
        GameObject* player = m_host.player();
        if (!player) return "expected a player in scene " + sceneName() + ", got none";
        if (auto* controller = player->getComponent<PlayerController>())
            controller->teleport(position);
        else
            player->transform().setPosition(position);
        return "";
    }

    // The position an address and an optional offset dx dy dz name (goto, look); null with a failure.
    std::optional<Vector3> addressedPoint(const std::vector<std::string>& a, std::string& failure) {
        GameObject* object = objectOf(referenced(a[0], 0, failure));
        if (!object) return std::nullopt;
        Vector3 offset{0.0f};
        if (a.size() == 4) offset = {floatOf(a[1]), floatOf(a[2]), floatOf(a[3])};
        return object->transform().position() + offset;
    }

    std::string goTo(const std::vector<std::string>& a) {
        std::string failure;
        const std::optional<Vector3> point = addressedPoint(a, failure);
        return point ? placePlayer(*point) : failure;
    }

    // Turns the player about the up axis and tilts its camera so that the camera looks at the point; the
    // player stays where it is.
    std::string lookAt(const std::vector<std::string>& a) {
        std::string failure;
        const std::optional<Vector3> point = addressedPoint(a, failure);
        if (!point) return failure;
        GameObject* player = m_host.player();
        if (!player) return "expected a player in scene " + sceneName() + ", got none";
        Camera* camera = player->getComponentInChildren<Camera>();
        Transform* eye = camera && &camera->gameObject() != player ? &camera->transform() : nullptr;
        const Vector3 toPoint = *point - (eye ? eye->position() : player->transform().position());
        const float across = std::hypot(toPoint.x, toPoint.z);
        if (across == 0.0f && toPoint.y == 0.0f)
            return "expected a point to look at away from the eye, got the eye";
        player->transform().setRotation(angleAxis(glm::degrees(std::atan2(toPoint.x, toPoint.z)), {0, 1, 0}));
        if (eye) {
            // A positive tilt looks down.
            const float pitch = -glm::degrees(std::atan2(toPoint.y, across));
            const float limit = PlayerController::kMaxPitch;
            eye->setLocalEulerAngles({std::clamp(pitch, -limit, limit), 0.0f, 0.0f});
        }
        return "";
    }

    std::string screenshot(const std::string& path) {
        FrameRenderer* renderer = m_host.renderer();
        if (!renderer) {
            Log::info("screenshot " + path + " skipped: not rendering (--render)");
            return "";
        }
        std::error_code ec;
        const auto parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        // Without the engine's own shaders a frame would come out black, and pass for a picture.
        if (const std::string why = renderer->cannotDraw(); !why.empty())
            return "expected a picture written to " + path + ", got none: " + why;
        if (m_host.renderOnDemand()) {
            Engine::Running running(m_host.engine());
            renderer->renderFrame();
        }
        if (!renderer->screenshot(path)) return "expected a picture written to " + path + ", got a failure";
        return "";
    }

    // A step's picture shows how the step ended: it is taken when the next step begins, or at the end.
    std::string step(const std::string& name) {
        if (std::string failure = pictureOfOpenStep(); !failure.empty()) return failure;
        // Counted apart from the pictures: without --screenshots there are none.
        ++m_steps;
        if (m_options.onProgress) m_options.onProgress("step " + std::to_string(m_steps) + ": " + name);
        m_openStep = name;
        return "";
    }

    std::string pictureOfOpenStep() {
        if (!m_openStep || m_options.screenshotDir.empty() || !m_host.renderer()) return "";
        char fileName[32];
        std::snprintf(fileName, sizeof fileName, "step%03zu.png", m_pictures.size() + 1);
        m_pictures.push_back({*m_openStep, fileName});
        m_openStep.reset();
        return screenshot(m_options.screenshotDir + "/" + fileName);
    }

    std::string expect(const ScenarioLine& line) {
        const auto& a = line.args;
        const std::string& c = line.command;
        std::string failure;
        if (c == "expect scene") {
            const std::string name = sceneName();
            if (name != a[0]) return "expected scene " + a[0] + ", got " + name;
        } else if (c == "expect static") {
            const size_t dot = a[0].find('.');
            const ClassInfo* info = ClassRegistry::find(a[0].substr(0, dot));
            const StaticInfo* value = info ? info->findStatic(a[0].substr(dot + 1)) : nullptr;
            if (!value) return "expected a static " + a[0] + ", got none";
            const std::string actual = value->print();
            if (actual != a[1]) return "expected " + a[0] + " " + a[1] + ", got " + actual;
        } else if (c == "expect text") {
            Object* target = referenced(a[0], 0, failure);
            if (!target) return failure;
            // A label's text, or what an input field holds now (what the player typed).
            const std::string* text = nullptr;
            if (Label* label = componentOf<Label>(target))
                text = &label->text;
            else if (InputField* input = componentOf<InputField>(target))
                text = &input->text;
            if (!text) return "expected " + a[0] + " to be a label or an input field, got none";
            if (*text != line.text) return "expected text \"" + line.text + "\", got \"" + *text + "\"";
        } else if (c == "expect shown") {
            Object* target = referenced(a[0], 0, failure);
            if (!target) return failure;
            auto* component = dynamic_cast<Component*>(target);
            const bool shown = component && !dynamic_cast<Transform*>(component)
                                   ? component->isActiveAndEnabled()
                                   : objectOf(target)->activeInHierarchy();
            if (toText(shown) != a[1])
                return "expected shown " + a[1] + " for " + a[0] + ", got " + toText(shown);
        } else if (c == "expect field") {
            const auto [comp, info] = addressedField(a[0], failure);
            if (!info) return failure;
            const std::string actual = info->print(*comp);
            if (actual != a[1]) return "expected " + a[0] + " " + a[1] + ", got " + actual;
        } else if (c == "expect log") {
            const auto& lines = Log::lines();
            for (size_t i = std::max(m_cursor, lines.first()); i < lines.size(); ++i)
                if (lines[i].text == line.text) {
                    m_cursor = i + 1;
                    return "";
                }
            return "expected log \"" + line.text + "\", got " + lastLines();
        } else if (c == "expect nolog" || c == "expect logs") {
            const auto& lines = Log::lines();
            size_t count = 0;
            for (size_t i = std::max(m_cursor, lines.first()); i < lines.size(); ++i)
                count += lines[i].text == line.text;
            const size_t wanted = c == "expect nolog" ? 0 : std::stoul(a[0]);
            if (count != wanted)
                return "expected " + std::to_string(wanted) + " log line(s) \"" + line.text + "\", got " +
                       std::to_string(count);
        }
        return "";
    }

    std::string lastLines() const {
        const auto& lines = Log::lines();
        if (m_cursor >= lines.size()) return "no log lines since the cursor";
        return std::to_string(lines.size() - m_cursor) + " other line(s), last \"" + lines.back().text + "\"";
    }

    Host& m_host;
    std::string m_file;
    const ScenarioOptions& m_options;
    size_t m_cursor;
    double m_dtAsWritten = 1.0 / 60.0;
    float m_dt = 1.0f / 60.0f;
    std::vector<ContactSheetPicture> m_pictures;
    size_t m_steps = 0;
    std::optional<std::string> m_openStep;
};

}  // namespace

bool Scenario::parse(const std::string& file, const std::string& source, std::string& error) {
    m_file = file;
    m_lines.clear();
    std::istringstream in(source);
    std::string raw;
    int number = 0;
    double dtAsWritten = 1.0 / 60.0;  // as the run will have it at each line, to size its waits
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const size_t first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#') continue;
        const std::string body = raw.substr(first);
        ScenarioLine line;
        line.number = number;
        std::string rest;
        line.command = firstWord(body, rest);
        if (line.command == "expect") {
            std::string kind = firstWord(rest, rest);
            line.command += " " + kind;
        }
        const Grammar* grammar = nullptr;
        for (const Grammar& g : kGrammar)
            if (line.command == g.command) grammar = &g;
        if (!grammar) {
            error = file + ":" + std::to_string(number) + ": unknown command '" + line.command + "'";
            return false;
        }
        if (grammar->takesText) {
            // Leading words, then the verbatim rest after their one separating space.
            for (int i = 0; i < grammar->maxWords; ++i) {
                if (rest.empty() || rest[0] == ' ') break;
                line.args.push_back(firstWord(rest, rest));
            }
            line.text = rest;
        } else {
            line.args = words(rest);
        }
        const int count = static_cast<int>(line.args.size());
        if (count < grammar->minWords || count > grammar->maxWords) {
            error =
                file + ":" + std::to_string(number) + ": '" + line.command + "' takes " +
                std::to_string(grammar->minWords) +
                (grammar->maxWords != grammar->minWords ? " to " + std::to_string(grammar->maxWords) : "") +
                " argument(s), got " + std::to_string(count);
            return false;
        }
        if (const std::string problem = checkArguments(line); !problem.empty()) {
            error = file + ":" + std::to_string(number) + ": " + problem;
            return false;
        }
        if (line.command == "dt") dtAsWritten = numberOf(line.args[0]);
        const double frames = line.command == "frames" ? numberOf(line.args[0])
                              : line.command == "wait" ? framesToWait(numberOf(line.args[0]), dtAsWritten)
                                                       : 0.0;
        if (frames > static_cast<double>(kMostFramesPerLine)) {
            error = file + ":" + std::to_string(number) + ": '" + raw.substr(first) + "' is " +
                    toText(frames) + " frames, more than the " + std::to_string(kMostFramesPerLine) +
                    " a line may run";
            return false;
        }
        m_lines.push_back(std::move(line));
    }
    return true;
}

bool Scenario::parseFile(const std::string& path, std::string& error) {
    std::string text, reason;
    if (!readTextFile(path, text, reason)) {
        error = "yingling: cannot read the scenario " + path + ": " + reason;
        return false;
    }
    return parse(path, text, error);
}

std::string playthroughScenario() {
    // A data root may bring a story of its own; one that holds only the game's data (scenes/, shaders/,
    // assets/) is played with the story of the tree the program was built from.
    const std::string own = dataPath("scenarios/playthrough.txt");
    std::error_code ec;
    if (std::filesystem::exists(own, ec)) return own;
    return builtInDataRoot() + "/scenarios/playthrough.txt";
}

Scenario::Status Scenario::run(Host& host, const ScenarioOptions& options) {
    Run run(host, m_file, options);
    for (const ScenarioLine& line : m_lines) {
        const std::string failure = run.execute(line);
        if (!failure.empty()) {
            m_failure = m_file + ":" + std::to_string(line.number) + ": " + failure;
            std::fprintf(stderr, "%s\n", m_failure.c_str());
            return Failed;
        }
    }
    if (const std::string failure = run.finish(); !failure.empty()) {
        m_failure = m_file + ": " + failure;
        std::fprintf(stderr, "%s\n", m_failure.c_str());
        return Failed;
    }
    m_summary = run.summary(m_lines.size());
    return Passed;
}

int runScenarioFile(const std::string& path, const ScenarioOptions& options) {
    Scenario scenario;
    std::string error;
    if (!scenario.parseFile(path, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return Scenario::Malformed;
    }
    if (!applyQuality(options.quality, nullptr)) {
        std::fprintf(stderr, "yingling: no quality preset named %s\n", options.quality.c_str());
        return Scenario::Malformed;
    }
    Host host;
    if (options.render) {
        auto renderer = createHeadlessRenderer(host, error);
        if (!renderer) {
            std::fprintf(stderr, "yingling: cannot render: %s\n", error.c_str());
            return Scenario::NoRenderer;
        }
        host.setRenderer(std::move(renderer));
        // A picture shows the state after the frames before it; rendering the frames nobody sees would
        // only cost time (minutes for a whole playthrough on a software rasteriser), unless they are what
        // is being measured.
        host.setRenderOnDemand(!options.profile);
        render::FrameProfiler::instance().setEnabled(options.profile);
    }
    host.setPhysics(createPhysics(host));
    if (!host.launch("Start")) {
        // The loader said why in the log; that line is the reason, wherever the log goes.
        std::string why = "see the log";
        const LogHistory& lines = Log::lines();
        for (size_t i = std::max(host.logStart(), lines.first()); i < lines.size(); ++i)
            if (lines[i].level == LogLevel::Error) why = lines[i].text;
        std::fprintf(stderr, "yingling: the game cannot start, so %s does not run: %s\n", path.c_str(),
                     why.c_str());
        return Scenario::Failed;
    }
    const Scenario::Status status = scenario.run(host, options);
    if (status == Scenario::Passed) {
        std::printf("%s\n", scenario.summary().c_str());
        std::fflush(stdout);
    }
    if (options.profile && options.render) {
        render::FrameProfiler& profiler = render::FrameProfiler::instance();
        profiler.flush();
        std::printf("Frame time by stage, per frame:\n%s", profiler.total().table().c_str());
        std::fflush(stdout);
    }
    return status;
}

}  // namespace engine
