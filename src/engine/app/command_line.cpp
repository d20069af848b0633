/*
 * Turns the argument list into either a scripted scenario run or windowed play, and returns the
 * process exit code. One pass from left to right collects most options in locals, while --gl and
 * --data act as soon as they are read, through chooseBackend and setDataRoot. The data folder and
 * the log file are checked only after that pass. A scenario path, whether given or filled in by
 * --autoplay, selects the scripted run, and with no path the game opens for play.
 */
#include "engine/app/command_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/app/backends.h"
#include "engine/app/play.h"
#include "engine/app/scenario.h"
#include "engine/core/log.h"
#include "engine/io/data_root.h"
#include "engine/render/render_quality.h"

namespace engine {

namespace {
constexpr const char* kUsage =
    "usage: yingling [--scenario FILE | --autoplay] [--render] [--profile] [--screenshots DIR]\n"
    "                [--quality low|medium|high|auto] [--gl desktop|es] [--log FILE] [--data DIR]\n"
    "                [--window-fps SECONDS]\n"
    "\n"
    "  (no options)        play in a window, starting at the title\n"
    "  --scenario FILE     run a scripted session headless; exit 0 passed, 1 an expectation or a write\n"
    "                      failed, 2 a malformed line, 3 no GPU context for --render\n"
    "  --autoplay          run scenarios/playthrough.txt (of --data if it has one, else the built-in\n"
    "                      one), printing each step\n"
    "  --render            render the frames a scripted run takes pictures of\n"
    "  --profile           render every frame and print the frame's time by stage at the end\n"
    "                      (implies --render); with --window-fps, each scene's table\n"
    "  --screenshots DIR   a picture at the end of every step and a contact sheet DIR/index.html\n"
    "                      (implies --render)\n"
    "  --quality PRESET    low, medium or high (the lighting as designed: 4096 shadow map, full fog volume,\n"
    "                      full-size image) or auto: the highest that holds 30 frames a second on a\n"
    "                      software renderer, measured at launch; default auto in a window, high otherwise\n"
    "  --window-fps SECONDS  play each scene (Start, Main, Main1, End) in the window for SECONDS after\n"
    "                      a second's warm-up, print the rate its frames were shown at beside an\n"
    "                      empty frame's in the same window, and quit\n"
    "  --log FILE          write the engine log to FILE instead of stderr\n"
    "  --data DIR          read scenes/, shaders/, assets/ and scenarios/ from DIR\n"
    "  --gl desktop|es     draw with OpenGL 4.5 core (the default) or OpenGL ES 3.1 (GLSL ES 3.10)\n"
    "  --help              print this and exit\n";

// A --data folder is checked before anything runs, so a typo in it reads as one, not as missing scenes.
std::string dataRootProblem() {
    const std::string& root = dataRoot();
    std::error_code ec;
    // With an error_code, status() reports a failed lookup in its result instead of throwing, so a
    // path that cannot be looked up ends as a usage message.
    const auto status = std::filesystem::status(root, ec);
    if (!std::filesystem::exists(status)) return "--data " + root + ": no such directory";
    if (!std::filesystem::is_directory(status)) return "--data " + root + ": not a directory";
    // Of the folders named in the message, only scenes/ is tested here.
    if (!std::filesystem::is_directory(root + "/scenes", ec))
        return "--data " + root + ": no scenes/ folder in it (a data root holds scenes/, shaders/, assets/)";
    return "";
}

// Prints the problem and the whole usage text to stderr. It returns the exit code 2, so a caller
// can reject its input with a single return statement.
int usage(const char* problem) {
    std::fprintf(stderr, "yingling: %s\n%s", problem, kUsage);
    return 2;
}
}  // namespace

// The first argument that ends the parse decides the result: "--help --bogus" prints the help and
// returns 0, while "--bogus --help" returns 2. An option kept in a local and given twice keeps its
// last value.
int runCommandLine(int argc, char** argv) {
    std::string scenario, logFile, screenshots, quality, tourSeconds;
    bool autoplay = false, render = false, profile = false, dataGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and steps i past it, so the loop does not
        // read it again as an option. It returns false, leaving `out` alone, when the option is
        // the last argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string data;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--scenario") {
            if (!value(scenario)) return usage("--scenario needs a file");
        } else if (arg == "--autoplay") {
            autoplay = true;
        } else if (arg == "--render") {
            render = true;
        } else if (arg == "--profile") {
            profile = true;
        } else if (arg == "--quality") {
            // "auto" is accepted before parseQuality is asked, and any other name has to be one
            // that parseQuality knows.
            if (!value(quality) || (quality != "auto" && !render::parseQuality(quality)))
                return usage("--quality needs low, medium, high or auto");
        } else if (arg == "--window-fps") {
            // atof gives 0 for text that does not start with a number, so "abc" is refused by the
            // same test as "0" and "-3".
            if (!value(tourSeconds) || std::atof(tourSeconds.c_str()) <= 0.0)
                return usage("--window-fps needs a number of seconds above 0");
        } else if (arg == "--screenshots") {
            if (!value(screenshots)) return usage("--screenshots needs a directory");
        } else if (arg == "--log") {
            if (!value(logFile)) return usage("--log needs a file");
        } else if (arg == "--gl") {
            std::string name;
            if (!value(name)) return usage("--gl needs desktop or es");
            // The message is a temporary string that lives until the whole return expression is
            // done, so its c_str() stays valid while usage prints it.
            if (!chooseBackend(name))
                return usage(
                    ("--gl " + name + ": no such graphics backend (" + backendNames() + ")").c_str());
        } else if (arg == "--data") {
            if (!value(data)) return usage("--data needs a directory");
            // The root is set now but checked after the loop, so a --help later on the line still
            // prints the help even if the folder is wrong.
            setDataRoot(data);
            dataGiven = true;
        } else {
            return usage(("unknown argument '" + arg + "'").c_str());
        }
    }
    if (dataGiven)
        if (const std::string problem = dataRootProblem(); !problem.empty()) return usage(problem.c_str());
    // Without --log, setFile is not called at all. A file that cannot be opened stops the launch
    // with 2 before any scene runs, and without the usage text, since the command line itself was
    // well formed.
    if (!logFile.empty() && !Log::setFile(logFile)) {
        std::fprintf(stderr, "yingling: cannot write the log to %s\n", logFile.c_str());
        return 2;
    }

    ScenarioOptions options;
    // Pictures and timings both need rendered frames, so "--scenario FILE --screenshots DIR"
    // renders without --render being given.
    options.render = render || profile || !screenshots.empty();
    options.profile = profile;
    options.screenshotDir = screenshots;
    options.quality = quality.empty() ? "high" : quality;
    if (autoplay) {
        // With both options given, the --scenario file is the one run, and --autoplay only adds
        // the printed steps.
        if (scenario.empty()) scenario = playthroughScenario();
        options.onProgress = [](const std::string& text) {
            std::printf("%s\n", text.c_str());
            // Flushed after each step, because stdout sent to a pipe or a file is normally
            // buffered in blocks and would show the progress late.
            std::fflush(stdout);
        };
    }
    if (!scenario.empty()) return runScenarioFile(scenario, options);
    PlayOptions play;
    // Left unset when --quality is absent, so the default in PlayOptions applies and not the
    // "high" of scripted runs.
    if (!quality.empty()) play.quality = quality;
    // Without --window-fps the string is empty and atof gives 0. The parse refuses 0 and below, so
    // a value above 0 here means that the option was given.
    play.tourSeconds = std::atof(tourSeconds.c_str());
    play.profile = profile;
    // Qualified because the local variable `play` hides the function of the same name.
    return engine::play(play);
}

}  // namespace engine
