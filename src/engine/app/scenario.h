#pragma once
// The scenario runner: a scripted session of the whole game through its real paths (see scenarios/).
// The whole file is checked before anything runs; a malformed line is exit status 2, a failed
// expectation exit status 1, both reported as "FILE:LINE: ...".
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Host;

struct ScenarioLine {
    int number = 0;
    std::string command;            // "dt", "frames", "expect text", ...
    std::vector<std::string> args;  // words after the command
    std::string text;               // rest of the line for TEXT arguments, verbatim
};

struct ScenarioOptions {
    bool render = false;
    bool profile = false;
    std::string quality = "high";  // a preset's name or "auto" (quality_choice.h)  // render every frame (not
                                   // only pictures) and print the profiler's table at the end
    std::string screenshotDir;     // autoplay: a picture at each step + index.html
    std::function<void(const std::string&)> onProgress;  // autoplay prints steps
};

class Scenario {
public:
    enum Status { Passed = 0, Failed = 1, Malformed = 2, NoRenderer = 3 };

    // Parses a whole file; on a malformed line returns false with "FILE:LINE: reason" in `error`.
    bool parse(const std::string& file, const std::string& source, std::string& error);
    bool parseFile(const std::string& path, std::string& error);

    // Runs on a freshly launched host; prints the failure to stderr and returns the exit status.
    Status run(Host& host, const ScenarioOptions& options);

    const std::vector<ScenarioLine>& lines() const { return m_lines; }
    const std::string& failure() const { return m_failure; }
    // After a passing run, its one closing line: "FILE: passed: N lines run, F frames, T s of game time".
    const std::string& summary() const { return m_summary; }

private:
    std::string m_file;
    std::vector<ScenarioLine> m_lines;
    std::string m_failure;
    std::string m_summary;
};

// Runs a scenario file from a fresh launch: exit status as Scenario::Status.
int runScenarioFile(const std::string& path, const ScenarioOptions& options);

// The scenario that plays the whole story: the data root's scenarios/playthrough.txt if it has one, else
// the one of the source tree the program was built from.
std::string playthroughScenario();

}  // namespace engine
