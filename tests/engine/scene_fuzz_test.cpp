// Seeded variants of the four shipped scenes: each is refused in one line naming its file, or loads and
// plays a few frames (rendered on the null device) without a crash. `make fuzz` runs many more under the
// address sanitizer; a seed that fails here or there is reproduced by its number.
#include <gtest/gtest.h>

#include <unistd.h>

#include "support/scene_fuzz.h"

namespace {

constexpr int kVariantsPerScene = 150;

class SceneFuzz : public ::testing::TestWithParam<const char*> {};

TEST_P(SceneFuzz, EveryVariantIsRefusedInOneLineOrPlays) {
    const std::string name = GetParam();
    const scenefuzz::FuzzRoot root(std::filesystem::temp_directory_path().string() + "/yingling-fuzz-" +
                                   name + "-" + std::to_string(::getpid()));
    const std::string original = scenefuzz::FuzzRoot::scene(name);
    ASSERT_FALSE(original.empty());
    int loaded = 0;
    for (int i = 0; i < kVariantsPerScene; ++i) {
        const std::uint32_t seed = static_cast<std::uint32_t>(i);
        const std::string variant = scenefuzz::Mutator(seed).mutate(original);
        const scenefuzz::FuzzRoot::Verdict verdict = root.check(variant);
        EXPECT_EQ(verdict.fault, "") << name << " seed " << seed;
        loaded += verdict.loaded;
    }
    // The variants reach both sides: some are refused, some load and play.
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, kVariantsPerScene);
}

INSTANTIATE_TEST_SUITE_P(ShippedScenes, SceneFuzz, ::testing::ValuesIn(scenefuzz::kScenes),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
