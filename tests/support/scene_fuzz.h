/*
 * Mutator turns a scene's text into a JSON tree, edits random nodes and sometimes damages the
 * dumped text as well. FuzzRoot writes that text where the engine looks for scenes, launches it in
 * a new host and judges the outcome from the log. A driver reads a text with FuzzRoot::scene,
 * passes it through mutate and hands the result to check. The same seed and the same sequence of
 * mutate calls on the same texts give the same variants. Since check switches the engine's data
 * root and reads the shared log, checks in one process must run one at a time.
 */
#pragma once
// Seeded mutations of the shipped scene files, and what each variant must do: be refused in one error line
// that names its file, or load and play a few frames, rendered on the null device. Shared by the suite's
// short run (a few hundred variants) and the long one under the address sanitizer (`make fuzz`).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/host.h"
#include "engine/core/log.h"
#include "engine/io/data_root.h"
#include "engine/render/device.h"
#include "engine/render/renderer.h"

namespace scenefuzz {

using Json = nlohmann::json;

// Bare names: FuzzRoot::scene adds the folder and the ".json".
inline const char* const kScenes[] = {"Start", "Main", "Main1", "End"};

class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : m_random(seed) {}

    // One variant: one to three changes of values or structure, now and then a cut or a changed byte.
    std::string mutate(const std::string& text) {
        // The input must be valid JSON, since parse throws otherwise; damage to the syntax is done
        // only on the dumped text below.
        Json document = Json::parse(text);
        const int changes = 1 + pick(3);
        for (int i = 0; i < changes; ++i) change(document);
        std::string out = document.dump();
        switch (pick(12)) {
            case 0:
                out.resize(pick(out.size()));  // cut short
                break;
            case 1:
                if (!out.empty()) out[pick(out.size())] = static_cast<char>(pick(256));
                break;
            case 2:
                // No double holds 1e400, so the tree could not carry it to the dump; it has to be
                // written into the text.
                insertAtAValue(out, "1e400");
                break;
            case 3:
                insertAfterABrace(out, "\"name\":\"twice\",");  // a key twice, when the object has one
                break;
            default:
                break;
        }
        return out;
    }

private:
    // Gives 0..n-1, and 0 for n == 0, so callers need not guard the modulo but must not index an
    // empty container with the result.
    std::size_t pick(std::size_t n) { return n == 0 ? 0 : m_random() % n; }

    Json interestingNumber() {
        // Held as doubles, so 256 is dumped as 256.0 even where the scene had an integer.
        static const double numbers[] = {0,   -1,    1,   2,     3,      7,    99,    256,       512,
                                         1e4, 65536, 1e9, 1e30,  -1e30,  3e38, 1e-30, 0.5,       1.0000001,
                                         179, 180,   360, 0.999, 1.0001, -0.5, 4096,  1073741824};
        return numbers[pick(std::size(numbers))];
    }

    Json interestingValue() {
        switch (pick(9)) {
            case 0:
                return nullptr;
            case 1:
                return pick(2) == 0;
            case 2:
                return "";
            case 3:
                return "Canvas/Nowhere";
            case 4:
                return Json::array({1, 2, 3});
            case 5:
                return Json::object();
            case 6:
                // The explicit length keeps the zero byte and the 'b' after it; a plain literal
                // would end at "a".
                return std::string("a\0b", 3);
            case 7:
                return std::string(300, 'x');
            default:
                return interestingNumber();
        }
    }

    // Lists the node itself before its descendants, so the document's root can be picked too. The
    // pointers hold only until the tree is edited, which is why change collects afresh for each
    // edit.
    void collect(Json& node, std::vector<Json*>& out) {
        out.push_back(&node);
        if (node.is_object() || node.is_array())
            for (auto& child : node) collect(child, out);
    }

    // An edit that does not fit the picked node, such as erasing a member of a number, does
    // nothing, so a variant may equal its source.
    void change(Json& document) {
        std::vector<Json*> nodes;
        collect(document, nodes);
        Json& node = *nodes[pick(nodes.size())];
        switch (pick(6)) {
            case 0:
                // A number stays a number here, which gets past type checks and tries the ranges
                // behind them.
                node = node.is_number() ? interestingNumber() : interestingValue();
                break;
            case 1:
                node = interestingValue();
                break;
            case 2:
                if (node.is_object() && !node.empty()) {
                    auto it = node.begin();
                    std::advance(it, static_cast<long>(pick(node.size())));
                    node.erase(it);
                }
                break;
            case 3:
                if (node.is_object()) node["m_" + std::to_string(pick(4))] = interestingValue();
                break;
            case 4:
                if (node.is_array() && !node.empty()) {
                    const Json copy = node[pick(node.size())];
                    node.push_back(copy);
                }
                break;
            default:
                if (node.is_array() && !node.empty()) node.erase(pick(node.size()));
                break;
        }
    }

    // Works on raw text from a random offset: in {"a":1,"b":2} from offset 0, the 1 between the
    // colon and the comma becomes the value. With "a":[1,2] only "[1" is replaced, which leaves
    // broken syntax.
    void insertAtAValue(std::string& text, const std::string& value) {
        const std::size_t colon = text.find(':', pick(text.size()));
        if (colon == std::string::npos) return;
        const std::size_t end = text.find_first_of(",}]", colon);
        if (end == std::string::npos) return;
        text.replace(colon + 1, end - colon - 1, value);
    }

    void insertAfterABrace(std::string& text, const std::string& member) {
        const std::size_t brace = text.find('{', pick(text.size()));
        // An empty object is left alone, because the member ends in a comma and would give
        // {"name":"twice",}, a syntax error instead of a repeated key.
        if (brace != std::string::npos && brace + 1 < text.size() && text[brace + 1] != '}')
            text.insert(brace + 1, member);
    }

    std::mt19937 m_random;
};

// A data root holding a copy of the game's scenes, shaders and assets, with one variant at a time written
// as scenes/Fuzz.json (its includes find the game's own files beside it).
class FuzzRoot {
public:
    // Whatever exists at `path` is deleted first and again by the destructor, so pass a directory
    // used for nothing else.
    explicit FuzzRoot(const std::string& path) : m_path(path) {
        namespace fs = std::filesystem;
        fs::remove_all(path);
        fs::create_directories(path);
        for (const char* dir : {"scenes", "shaders", "assets"})
            fs::copy(fs::path(engine::builtInDataRoot()) / dir, fs::path(path) / dir,
                     fs::copy_options::recursive);
    }
    ~FuzzRoot() { std::filesystem::remove_all(m_path); }

    // Reads from the built-in root, not from this object's copy, so the text is the same whatever
    // variant was written last.
    static std::string scene(const std::string& name) {
        std::ifstream in(engine::builtInDataRoot() + "/scenes/" + name + ".json", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    struct Verdict {
        // False with an empty fault is a good result: the variant was properly refused.
        bool loaded = false;
        std::string fault;  // empty when the variant behaved
    };

    Verdict check(const std::string& variant, int frames = 3) const {
        const std::string file = m_path + "/scenes/Fuzz.json";
        {
            // The inner block closes the stream, so the whole variant is on disk before play loads
            // it.
            std::ofstream out(file, std::ios::binary);
            out << variant;
        }
        const std::string previousRoot = engine::dataRoot();
        engine::setDataRoot(m_path);
        const Verdict verdict = play(file, frames);
        engine::setDataRoot(previousRoot);
        return verdict;
    }

    const std::string& path() const { return m_path; }

private:
    static Verdict play(const std::string& file, int frames) {
        // Taken before the host and renderer exist, so errors logged while they are set up count
        // as well.
        const std::size_t mark = engine::Log::lines().size();
        engine::Host host;
        auto renderer = std::make_unique<engine::render::Renderer>(engine::render::makeNullDevice(), 64, 36);
        host.setRenderer(engine::render::hostRenderer(std::move(renderer)));
        if (!host.launch("Fuzz")) {
            std::vector<std::string> errors;
            const auto& lines = engine::Log::lines();
            for (std::size_t i = std::max(mark, lines.first()); i < lines.size(); ++i)
                if (lines[i].level == engine::LogLevel::Error) errors.push_back(lines[i].text);
            // Only lines of level Error count; none at all is a fault too, as the refusal would be
            // silent.
            if (errors.size() != 1) {
                std::string fault = "refused with " + std::to_string(errors.size()) + " error lines";
                for (const std::string& line : errors) fault += "\n  " + line;
                return {false, fault};
            }
            // The line must hold the path exactly as check built it from m_path, not just
            // "Fuzz.json".
            if (errors[0].find(file) == std::string::npos)
                return {false, "refused without naming its file: " + errors[0]};
            return {false, ""};
        }
        // Nothing is checked after these frames: trouble while playing shows only as a crash, an
        // escaping exception or a sanitizer report.
        for (int i = 0; i < frames; ++i) host.frame(0.02f);
        return {true, ""};
    }

    std::string m_path;
};

}  // namespace scenefuzz
