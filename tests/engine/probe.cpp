/*
 * Records what scripts do in one process-wide journal and steers them through one process-wide
 * table of hooks keyed by tag. A probe's callback looks up its tag in the table, appends its entry
 * to the journal, then runs the hook it found. The fixture empties both before a test and points
 * the engine's data root at its own temporary directory. A test writes its scenes, sets hooks,
 * launches, and then steps frames; stepping and the lookups need the host that launching makes.
 */
#include "probe.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/services.h"
#include "engine/io/data_root.h"

namespace probe {

std::vector<std::string>& journal() {
    static std::vector<std::string> entries;
    return entries;
}

std::map<std::string, Hooks>& hooks() {
    static std::map<std::string, Hooks> table;
    return table;
}

// Wraps the hook already in the table: the closure keeps a copy of it and calls it first. Two
// calls for frame 3 therefore both act in frame 3, in the order they were added. Assigning to the
// update hook directly afterwards drops the whole chain.
void inFrame(const std::string& tag, std::uint64_t frame, std::function<void(ProbeScript&)> act) {
    auto previous = hooks()[tag].update;
    hooks()[tag].update = [=](ProbeScript& self) {
        if (previous) previous(self);
        if (engine::Time::frameCount() == frame) act(self);
    };
}

std::size_t count(const std::string& entry) {
    return static_cast<std::size_t>(std::count(journal().begin(), journal().end(), entry));
}

// A mark past the end is clamped: with 5 entries, 7 becomes 5 and the result is empty.
std::vector<std::string> since(std::size_t from) {
    return {journal().begin() + static_cast<std::ptrdiff_t>(std::min(from, journal().size())),
            journal().end()};
}

void ProbeScript::note(const char* event, const std::function<void(ProbeScript&)>& hook) {
    journal().push_back(tag + "." + event);
    if (hook) hook(*this);
}

namespace {
// Uses find, since indexing would add an entry for a tag nobody hooked. The static empty Hooks
// lets the returned reference outlive the call.
const Hooks& hooksOf(const std::string& tag) {
    static const Hooks none;
    auto it = hooks().find(tag);
    return it == hooks().end() ? none : it->second;
}
}  // namespace

void ProbeScript::awake() {
    note("awake", hooksOf(tag).awake);
}
void ProbeScript::onEnable() {
    note("onEnable", hooksOf(tag).onEnable);
}
void ProbeScript::start() {
    note("start", hooksOf(tag).start);
}
void ProbeScript::update() {
    note("update", hooksOf(tag).update);
}
void ProbeScript::onDisable() {
    note("onDisable", hooksOf(tag).onDisable);
}
void ProbeScript::onDestroy() {
    note("onDestroy", hooksOf(tag).onDestroy);
}
void ProbeScript::Ping() {
    note("Ping", hooksOf(tag).ping);
}
void ProbeScript::Pong() {
    note("Pong", hooksOf(tag).pong);
}
void ProbeScript::Click() {
    note("Click", hooksOf(tag).click);
}
// Bypasses note because the entry carries the value and the hook takes it as a second argument. A
// count of these entries must spell out the value's text too.
void ProbeScript::Slide(float value) {
    journal().push_back(tag + ".Slide " + engine::toText(value));
    if (const auto& hook = hooksOf(tag).slide) hook(*this, value);
}

void ProbeScript::describe(engine::Describe<ProbeScript>& d) {
    d.field("tag", &ProbeScript::tag);
    d.field("count", &ProbeScript::count).min(0);
    d.field("speed", &ProbeScript::speed).min(0);
    d.field("flag", &ProbeScript::flag);
    d.field("offset", &ProbeScript::offset);
    d.field("target", &ProbeScript::target);
    d.field("other", &ProbeScript::other);
    d.field("label", &ProbeScript::label);
    d.field("input", &ProbeScript::input);
    d.field("slider", &ProbeScript::slider);
    d.field("buttons", &ProbeScript::buttons);
    d.handler("Click", &ProbeScript::Click);
    d.handler("Slide", &ProbeScript::Slide);
    d.delayed("Ping", &ProbeScript::Ping);
    d.delayed("Pong", &ProbeScript::Pong);
    d.staticField("counter", &ProbeScript::counter);
}
// A test program links every object file it is given, so the probe may register itself as it starts.
[[maybe_unused]] static const bool s_probeRegistered = engine::registerComponent<ProbeScript>("ProbeScript");

// mkdtemp replaces the X's in place and creates the directory, so the path is taken from the
// buffer afterwards.
TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "yingling-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    m_path = pattern;
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void TempDir::write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path file = std::filesystem::path(m_path) / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::vector<std::string> logSince(std::size_t from) {
    std::vector<std::string> out;
    const auto& lines = engine::Log::lines();
    for (std::size_t i = std::max(from, lines.first()); i < lines.size(); ++i) out.push_back(lines[i].text);
    return out;
}

std::vector<std::string> errorsSince(std::size_t from) {
    std::vector<std::string> out;
    const auto& lines = engine::Log::lines();
    for (std::size_t i = std::max(from, lines.first()); i < lines.size(); ++i)
        if (lines[i].level == engine::LogLevel::Error) out.push_back(lines[i].text);
    return out;
}

void EngineTest::SetUp() {
    journal().clear();
    hooks().clear();
    m_previousRoot = engine::dataRoot();
    engine::setDataRoot(m_root.path());
}

// The host goes first, while the test's hooks and data root are still in place.
void EngineTest::TearDown() {
    m_host.reset();
    hooks().clear();
    engine::setDataRoot(m_previousRoot);
}

void EngineTest::writeScene(const std::string& name, const std::string& json) const {
    m_root.write("scenes/" + name + ".json", json);
}

// Resetting first destroys the old host before the new one is constructed; assignment alone would
// let them overlap. The journal is kept, so entries from an earlier launch remain.
bool EngineTest::launch(const std::string& scene) {
    m_host.reset();
    m_host = std::make_unique<engine::Host>();
    return m_host->launch(scene);
}

void EngineTest::frames(int count, float dt) {
    for (int i = 0; i < count; ++i) m_host->frame(dt);
}

ProbeScript* EngineTest::probe(const std::string& tag) {
    for (const auto& o : scene().objects())
        for (ProbeScript* p : o->getComponents<ProbeScript>())
            if (p->tag == tag) return p;
    return nullptr;
}

// Throws where probe returns null, because a reference has no way to say that nothing was found.
engine::GameObject& EngineTest::object(const std::string& path) {
    engine::GameObject* found = scene().find(path);
    if (!found) throw std::runtime_error("no object " + path);
    return *found;
}

}  // namespace probe
