/*
 * Feeds short scripts to the scenario parser as strings, checking how each line splits into
 * command, args and text, then runs step lines on a host that is never launched.
 */
#include <gtest/gtest.h>

#include "engine/app/host.h"
#include "engine/app/scenario.h"

// Two-word commands and their arguments come apart correctly, including a TEXT argument's verbatim rest.
TEST(ScenarioParse, ExpectLinesKeepTheirKindAndArguments) {
    engine::Scenario scenario;
    std::string error;
    ASSERT_TRUE(scenario.parse("s.txt",
                               "expect scene Start\n"
                               "expect text MainManager.LHT Light:3\n"
                               "expect log 现在音量为:0.5\n"
                               "mark\n",
                               error))
        << error;
    const auto& lines = scenario.lines();
    // Stops the test here on a wrong count, since the indexing below would read past the end.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].command, "expect scene");
    EXPECT_EQ(lines[0].args, std::vector<std::string>{"Start"});
    EXPECT_EQ(lines[1].command, "expect text");
    EXPECT_EQ(lines[1].args, std::vector<std::string>{"MainManager.LHT"});
    // The address goes to args and the remainder to text; a log expectation has no address, so its
    // text starts right after the command.
    EXPECT_EQ(lines[1].text, "Light:3");
    EXPECT_EQ(lines[2].command, "expect log");
    EXPECT_EQ(lines[2].text, "现在音量为:0.5");
    EXPECT_EQ(lines[3].command, "mark");
}

// Autoplay prints each step with its number, whether or not pictures are taken.
TEST(ScenarioRun, StepsAreNumberedWithoutScreenshots) {
    engine::Scenario scenario;
    std::string error;
    ASSERT_TRUE(scenario.parse("s.txt", "step title\nstep settings\n", error)) << error;
    engine::Host host;
    std::vector<std::string> printed;
    engine::ScenarioOptions options;
    options.onProgress = [&](const std::string& text) { printed.push_back(text); };
    EXPECT_EQ(scenario.run(host, options), engine::Scenario::Passed);
    // Whole-vector equality also proves that onProgress receives nothing else, such as a closing
    // summary.
    EXPECT_EQ(printed, (std::vector<std::string>{"step 1: title", "step 2: settings"}));
}
