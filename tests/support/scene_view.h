#pragma once
// Tests that picture a level as the player sees it: a suite's one renderer at the high preset, and a scene
// brought by scenario lines to the moment pictured.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/host.h"
#include "engine/app/scenario.h"
#include "engine/render/render_quality.h"
#include "suite_renderer.h"

namespace testgpu {

template <class View, int Width, int Height>
class HighPresetViews : public ::testing::TestWithParam<View> {
protected:
    static void SetUpTestSuite() {
        // The lighting as designed, whatever another test of this process chose.
        engine::render::setQuality(engine::render::Quality::High);
        s_renderer.open(Width, Height);
    }
    static void TearDownTestSuite() { s_renderer.close(); }
    static inline SuiteRenderer s_renderer;
};

// Launches `scene` on `host` and runs the scenario lines `script` (called `name` in its messages) to their
// end.
inline ::testing::AssertionResult playToView(engine::Host& host, const char* scene, const char* name,
                                             const char* script) {
    if (!host.launch(scene)) return ::testing::AssertionFailure() << "scene " << scene << " does not launch";
    engine::Scenario scenario;
    std::string error;
    if (!scenario.parse(name, script, error)) return ::testing::AssertionFailure() << error;
    if (scenario.run(host, {}) != engine::Scenario::Passed)
        return ::testing::AssertionFailure() << scenario.failure();
    return ::testing::AssertionSuccess();
}

}  // namespace testgpu
