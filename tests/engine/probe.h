#pragma once
// Test-only fixture of the engine tests: ProbeScript, a component that writes every callback it gets into
// a journal ("tag.event") and runs whatever a test hooks onto its tag; and EngineTest, a fresh launch on a
// temporary data root whose scenes the test writes itself.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/host.h"
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/log.h"
#include "engine/core/ref.h"
#include "engine/core/scene.h"
#include "engine/ui/widgets.h"

namespace probe {

class ProbeScript;

// What a test may add to a probe's callbacks, by the probe's tag. Hooks run after the journal entry.
struct Hooks {
    std::function<void(ProbeScript&)> awake, onEnable, start, update, onDisable, onDestroy;
    std::function<void(ProbeScript&)> ping, pong, click;
    std::function<void(ProbeScript&, float)> slide;
};

class ProbeScript : public engine::Component {
public:
    std::string tag;
    int count = 0;
    float speed = 0.0f;
    bool flag = false;
    engine::Vector3 offset{0.0f};
    engine::Ref<engine::GameObject> target;
    engine::Ref<ProbeScript> other;
    engine::Ref<engine::Label> label;
    engine::Ref<engine::InputField> input;
    engine::Ref<engine::Slider> slider;
    std::vector<engine::Ref<engine::Button>> buttons;
    static inline float counter = 0.0f;  // a static with a launch value

    void Click();
    void Slide(float value);
    static void describe(engine::Describe<ProbeScript>& d);

protected:
    void awake() override;
    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void Ping();
    void Pong();
    void note(const char* event, const std::function<void(ProbeScript&)>& hook);
};

std::vector<std::string>& journal();
std::map<std::string, Hooks>& hooks();
// Adds to the update of probe `tag`: `act` runs in its update of frame `frame` (after earlier hooks).
void inFrame(const std::string& tag, std::uint64_t frame, std::function<void(ProbeScript&)> act);
// Journal entries equal to `entry`.
std::size_t count(const std::string& entry);
// The journal from entry `from` on.
std::vector<std::string> since(std::size_t from);

// A directory under the system temp dir, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    void write(const std::string& relative, const std::string& text) const;

private:
    std::string m_path;
};

// Log lines written after line `from`, as text.
std::vector<std::string> logSince(std::size_t from);
std::vector<std::string> errorsSince(std::size_t from);

class EngineTest : public ::testing::Test {
protected:
    static constexpr float kDt = 0.25f;  // exact in binary, so due times compare without rounding

    void SetUp() override;
    void TearDown() override;

    void writeScene(const std::string& name, const std::string& json) const;
    // A fresh launch into `scene`; false if it did not load.
    bool launch(const std::string& scene = "Start");
    void frames(int count = 1, float dt = kDt);

    engine::Host& host() { return *m_host; }
    engine::Engine& engine() { return m_host->engine(); }
    engine::Scene& scene() { return m_host->engine().scene(); }
    ProbeScript* probe(const std::string& tag);
    engine::GameObject& object(const std::string& path);
    std::size_t logMark() const { return engine::Log::lines().size(); }

    TempDir m_root;

private:
    std::string m_previousRoot;
    std::unique_ptr<engine::Host> m_host;
};

}  // namespace probe
