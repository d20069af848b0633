// Pictures of a scripted run: one per step, showing how the step ended, and a contact sheet naming them in
// order; and the picture a scenario asks for by path.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/stb.h"

namespace yingling_test {
namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ContactSheet, OnePicturePerStepTakenWhenTheStepEnds) {
    const auto dir = std::filesystem::temp_directory_path() / ("yingling_sheet_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto scenario = dir / "run.txt";
    // The second step ends in a scene that is not loaded yet when the step begins.
    std::ofstream(scenario) << "step the title\nframes 1\n"
                               "step open the settings\npress StartGameManager.OnSet\n"
                               "step warp\ntype Cheat.CheatInput QuillboxWarpSection2\nframes 1\n";
    const std::string command = std::string(YINGLING_EXE) + " --scenario " + scenario.string() +
                                " --screenshots " + (dir / "shots").string() + " > " +
                                (dir / "out.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(dir / "out.txt");

    for (const char* picture : {"step001.png", "step002.png", "step003.png"})
        EXPECT_GT(std::filesystem::file_size(dir / "shots" / picture), 1000u) << picture;
    EXPECT_FALSE(std::filesystem::exists(dir / "shots" / "step004.png"));
    const std::string sheet = readFile(dir / "shots" / "index.html");
    const size_t first = sheet.find("1. the title"), second = sheet.find("2. open the settings"),
                 third = sheet.find("3. warp");
    ASSERT_NE(first, std::string::npos) << sheet;
    ASSERT_NE(second, std::string::npos) << sheet;
    ASSERT_NE(third, std::string::npos) << sheet;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    std::filesystem::remove_all(dir);
}

// The whole playthrough as its contact sheet shows it: each step ends on what it is about, so no step's
// picture is the picture of the step before (the settings step once showed the title, level one's gate
// level two's arrival). Two pictures count as the same when under 0.5 % of their pixels differ by more
// than 24 levels in a channel.
TEST(ContactSheet, EveryStepOfThePlaythroughHasAPictureOfItsOwn) {
    const auto dir = std::filesystem::temp_directory_path() / ("yingling_story_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    const std::string command = std::string(YINGLING_EXE) + " --autoplay --screenshots " +
                                (dir / "shots").string() + " > " + (dir.string() + ".out") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(dir.string() + ".out");
    std::vector<std::vector<engine::Color>> pictures;
    for (int step = 1;; ++step) {
        char name[32];
        std::snprintf(name, sizeof name, "step%03d.png", step);
        int width = 0, height = 0;
        std::vector<engine::Color> pixels;
        std::string error;
        if (!engine::render::readImage((dir / "shots" / name).string(), width, height, pixels, error)) break;
        pictures.push_back(std::move(pixels));
    }
    ASSERT_GT(pictures.size(), 20u);
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        const auto& a = pictures[i - 1];
        const auto& b = pictures[i];
        ASSERT_EQ(a.size(), b.size());
        std::size_t differing = 0;
        for (std::size_t p = 0; p < a.size(); ++p) {
            const engine::Color d = glm::abs(a[p] - b[p]);
            if (std::max({d.r, d.g, d.b}) > 24.0f / 255.0f) ++differing;
        }
        EXPECT_GT(differing, a.size() / 200) << "step " << i + 1 << "'s picture is step " << i << "'s";
    }
    std::filesystem::remove_all(dir);
    std::filesystem::remove(dir.string() + ".out");
}

// Pictures are taken at steps: a scenario without any says so in its closing line instead of failing on an
// empty contact sheet.
TEST(ContactSheet, AScenarioWithoutStepsSaysThereIsNothingToPhotograph) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("yingling_nosteps_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto scenario = dir / "run.txt";
    const auto pictures = dir / "pictures";
    std::ofstream(scenario) << "frames 1\n";
    const std::string command = std::string(YINGLING_EXE) + " --scenario " + scenario.string() +
                                " --screenshots " + pictures.string() + " > " + (dir / "out.txt").string() +
                                " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(dir / "out.txt");
    EXPECT_NE(
        readFile(dir / "out.txt").find("; no step lines, so no pictures in " + pictures.string() + "\n"),
        std::string::npos)
        << readFile(dir / "out.txt");
    EXPECT_FALSE(std::filesystem::exists(pictures / "index.html"));
    std::filesystem::remove_all(dir);
}

// A scenario's own `screenshot PATH`, rendered: a 1280 x 720 PNG at that path, its folders made on the way.
TEST(ContactSheet, ScreenshotCommandWritesAPngWhereItSays) {
    const auto dir = std::filesystem::temp_directory_path() / ("yingling_shot_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto scenario = dir / "run.txt";
    const auto picture = dir / "pictures" / "title.png";
    std::ofstream(scenario) << "frames 2\nscreenshot " << picture.string() << "\n";
    const std::string command = std::string(YINGLING_EXE) + " --scenario " + scenario.string() +
                                " --render > " + (dir / "out.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(dir / "out.txt");

    std::ifstream in(picture, std::ios::binary);
    unsigned char head[24] = {};
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(head), sizeof head)) << picture;
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, head));
    auto bigEndian = [&](int at) {
        return (unsigned(head[at]) << 24) | (unsigned(head[at + 1]) << 16) | (unsigned(head[at + 2]) << 8) |
               unsigned(head[at + 3]);
    };
    EXPECT_EQ(bigEndian(16), 1280u);  // IHDR width, then height
    EXPECT_EQ(bigEndian(20), 720u);
    EXPECT_GT(std::filesystem::file_size(picture), 10000u)
        << "a picture of the title is more than a blank frame";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace yingling_test
