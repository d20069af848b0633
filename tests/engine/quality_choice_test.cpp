// `--quality auto` on a renderer whose frames the test watches: on a software renderer the heaviest levels
// are timed without a single frame of them being shown (the window gets one cleared frame meanwhile), the
// frames after the choice are shown again, and the choice is one log line naming the preset and the rates
// it rests on. A hardware GPU keeps the lighting as designed without timing anything.
#include "engine/app/quality_choice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/device.h"
#include "engine/render/render_quality.h"
#include "engine/render/renderer.h"

namespace {

using engine::render::Quality;

// What each present() showed: the scene current then, or "" with none.
class PresentWatch final : public engine::render::ForwardingDevice {
public:
    explicit PresentWatch(const std::string& rendererName)
        : ForwardingDevice(engine::render::makeNullDevice(infoNamed(rendererName))) {}

    void present() override {
        const bool scene = engine::Engine::exists() && engine::Engine::current().hasScene();
        shown.push_back(scene ? engine::Engine::current().scene().name() : "");
        ForwardingDevice::present();
    }

    std::vector<std::string> shown;

private:
    static engine::render::DeviceInfo infoNamed(const std::string& name) {
        engine::render::DeviceInfo info = engine::render::nullDeviceInfo();
        info.renderer = name;
        return info;
    }
};

struct ChoiceCase {
    const char* label;
    const char* rendererName;
    const char* logStart;  // the choice's line begins so
    bool timed;            // whether levels were launched to time them
};

class AutoQuality : public ::testing::TestWithParam<ChoiceCase> {
protected:
    void TearDown() override { engine::render::setQuality(Quality::High); }
};

TEST_P(AutoQuality, TimesTheLevelsUnseenAndSaysWhatItChoseInOneLine) {
    const ChoiceCase& c = GetParam();
    auto owned = std::make_unique<PresentWatch>(c.rendererName);
    PresentWatch& device = *owned;
    engine::render::Renderer renderer(std::move(owned), 320, 180);
    engine::render::setQuality(Quality::Low);
    const std::size_t logStart = engine::Log::lines().size();

    ASSERT_TRUE(engine::applyQuality("auto", &renderer));

    for (const std::string& scene : device.shown) EXPECT_EQ(scene, "") << "a timed level was shown";
    EXPECT_LE(device.shown.size(), 1u) << "one cleared frame at most";
    std::vector<std::string> choices;
    for (std::size_t i = logStart; i < engine::Log::lines().size(); ++i)
        if (engine::Log::lines()[i].text.rfind("quality auto: ", 0) == 0)
            choices.push_back(engine::Log::lines()[i].text);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].rfind(c.logStart, 0), 0u) << choices[0];
    // The null device draws in no time, so every preset holds: the rates of all three are given.
    if (c.timed) {
        EXPECT_NE(choices[0].find("low "), std::string::npos) << choices[0];
        EXPECT_NE(choices[0].find(", high "), std::string::npos) << choices[0];
    }
    EXPECT_EQ(engine::render::quality(), Quality::High);

    const std::size_t before = device.shown.size();
    renderer.renderFrame();
    EXPECT_EQ(device.shown.size(), before + 1) << "frames after the choice are shown again";
}

INSTANTIATE_TEST_SUITE_P(Renderers, AutoQuality,
                         ::testing::Values(ChoiceCase{"software", "llvmpipe (LLVM 15.0.6, 256 bits)",
                                                      "quality auto: high on llvmpipe", true},
                                           ChoiceCase{"hardware", "Some GPU/PCIe/SSE2",
                                                      "quality auto: high (Some GPU", false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
