// Pictures and the contact sheet report a write the disk refused; /dev/full refuses every write, as a full
// disk does, after the file opened fine.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/app/contact_sheet.h"
#include "engine/render/stb.h"
#include "probe.h"

namespace probe {
namespace {

TEST(PictureWrite, APngTheDiskRefusesIsAFailure) {
    const std::vector<std::uint8_t> pixels(4 * 4 * 4, 200);
    std::string error;
    EXPECT_FALSE(engine::render::writePng("/dev/full", 4, 4, pixels, error));
    EXPECT_EQ(error, "cannot write /dev/full: No space left on device");

    TempDir dir;
    error.clear();
    EXPECT_TRUE(engine::render::writePng(dir.path() + "/ok.png", 4, 4, pixels, error)) << error;
    EXPECT_GT(std::filesystem::file_size(dir.path() + "/ok.png"), 8u);
}

TEST(PictureWrite, AContactSheetTheDiskRefusesIsAFailure) {
    TempDir dir;
    std::filesystem::create_symlink("/dev/full", dir.path() + "/index.html");
    std::string error;
    EXPECT_FALSE(engine::writeContactSheet(dir.path(), {{"Title", "step001.png"}}, error));
    EXPECT_EQ(error, "cannot write " + dir.path() + "/index.html (the disk may be full)");
}

}  // namespace
}  // namespace probe
