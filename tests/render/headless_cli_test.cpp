// --render without any OpenGL to be had: one clear line and exit status 3, never a crash.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace yingling_test {
namespace {

TEST(HeadlessCommandLine, NoEglMeansOneLineAndExitThree) {
    const std::filesystem::path scenario =
        std::filesystem::temp_directory_path() / ("yingling_no_egl_" + std::to_string(getpid()) + ".txt");
    std::ofstream(scenario) << "frames 1\n";
    // glvnd finds no EGL vendor through a manifest that does not exist: the machine has no EGL to offer.
    const std::string command = std::string("__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json ") +
                                YINGLING_EXE + " --scenario " + scenario.string() + " --render 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    std::array<char, 512> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
    const int status = pclose(pipe);
    std::filesystem::remove(scenario);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), 3) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    EXPECT_NE(output.find("cannot render: no headless OpenGL"), std::string::npos) << output;
}

}  // namespace
}  // namespace yingling_test
