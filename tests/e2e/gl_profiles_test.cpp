// The whole story, scripted, on both OpenGL profiles: the autoplay passes on OpenGL ES 3.1 as on desktop
// OpenGL, and every step's picture on ES matches the desktop one within a small tolerance. The profiles
// compile the same shaders as GLSL 4.50 and as GLSL ES 3.10, which a driver may round differently, so the
// pictures are compared by their mean difference and by how many pixels differ visibly, not byte for byte
// (on llvmpipe they come out the same).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/stb.h"

namespace yingling_test {
namespace {

namespace fs = std::filesystem;

// Tolerances, in 8-bit levels of the PNGs: the mean over all pixels and channels, and the share of pixels
// with a channel off by more than kVisible.
constexpr double kMeanLevels = 0.5;
constexpr double kVisible = 16.0;
constexpr double kVisibleShare = 0.002;

int autoplay(const std::string& gl, const fs::path& pictures) {
    const std::string command = std::string(YINGLING_EXE) + " --autoplay --gl " + gl + " --screenshots " +
                                pictures.string() + " >" + (pictures / "run.txt").string() + " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Picture {
    int width = 0, height = 0;
    std::vector<engine::Color> pixels;
};

Picture load(const fs::path& path) {
    Picture p;
    std::string error;
    EXPECT_TRUE(engine::render::readImage(path.string(), p.width, p.height, p.pixels, error)) << error;
    return p;
}

TEST(GlProfiles, TheAutoplayPassesOnEsAndItsPicturesMatchTheDesktopOnes) {
    const fs::path root = fs::temp_directory_path() / ("yingling_profiles_" + std::to_string(getpid()));
    const fs::path desktop = root / "desktop", es = root / "es";
    fs::create_directories(desktop);
    fs::create_directories(es);
    auto desktopRun = std::async(std::launch::async, autoplay, "desktop", desktop);
    auto esRun = std::async(std::launch::async, autoplay, "es", es);
    ASSERT_EQ(desktopRun.get(), 0) << "see " << (desktop / "run.txt");
    ASSERT_EQ(esRun.get(), 0) << "see " << (es / "run.txt");
    // Each run's log names the API it got.
    auto log = [](const fs::path& dir) {
        std::stringstream text;
        text << std::ifstream(dir / "run.txt").rdbuf();
        return text.str();
    };
    EXPECT_NE(log(desktop).find("graphics: OpenGL 4."), std::string::npos) << log(desktop);
    EXPECT_NE(log(es).find("graphics: OpenGL ES 3."), std::string::npos) << log(es);

    int compared = 0;
    for (const auto& entry : fs::directory_iterator(desktop)) {
        if (entry.path().extension() != ".png") continue;
        const Picture a = load(entry.path()), b = load(es / entry.path().filename());
        ASSERT_EQ(a.width, b.width) << entry.path().filename();
        ASSERT_EQ(a.height, b.height) << entry.path().filename();
        ASSERT_EQ(a.pixels.size(), b.pixels.size());
        double sum = 0.0;
        std::size_t visible = 0;
        for (std::size_t i = 0; i < a.pixels.size(); ++i) {
            double worst = 0.0;
            for (int c = 0; c < 3; ++c) {
                const double d = std::abs(a.pixels[i][c] - b.pixels[i][c]) * 255.0;
                sum += d;
                worst = std::max(worst, d);
            }
            visible += worst > kVisible;
        }
        const double mean = sum / (3.0 * a.pixels.size());
        const double share = double(visible) / a.pixels.size();
        EXPECT_LE(mean, kMeanLevels) << entry.path().filename();
        EXPECT_LE(share, kVisibleShare) << entry.path().filename();
        std::printf("%s: mean %.3f levels, %.4f%% of pixels off by more than %.0f\n",
                    entry.path().filename().c_str(), mean, share * 100.0, kVisible);
        ++compared;
    }
    EXPECT_GT(compared, 20) << "one picture per step of the story";
    if (!HasFailure()) fs::remove_all(root);
}

}  // namespace
}  // namespace yingling_test
