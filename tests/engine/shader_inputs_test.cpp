// Every number a shader is handed is finite: a NaN set on a material, a property block, the globals or a
// command buffer is stored as 0 and an infinity as the largest float of its sign, with one logged line; the
// finite numbers beside them are kept.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/render/properties.h"

namespace {

using engine::Log;
using engine::render::PropertySheet;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

int id(const char* name) {
    return engine::render::propertyId(name);
}

TEST(ShaderInputs, NonFiniteNumbersAreStoredAsZeroWithALine) {
    PropertySheet sheet;
    Log::clear();
    sheet.setFloat(id("_Intensity"), kInf);
    sheet.setVector(id("_LightColor"), engine::Vector4(1.0f, kNan, -kInf, 0.5f));
    engine::Matrix4x4 m(1.0f);
    m[3][0] = kNan;
    sheet.setMatrix(id("_Projection"), m);
    const float array[] = {0.25f, kNan, 3.0f};
    sheet.setFloatArray(id("_FogParams"), array);

    const float largest = std::numeric_limits<float>::max();
    EXPECT_EQ(*sheet.getFloat(id("_Intensity")), largest);
    EXPECT_EQ(*sheet.getVector(id("_LightColor")), engine::Vector4(1.0f, 0.0f, -largest, 0.5f));
    engine::Matrix4x4 expected(1.0f);
    expected[3][0] = 0.0f;
    EXPECT_EQ(*sheet.getMatrix(id("_Projection")), expected);
    EXPECT_EQ(*sheet.getFloatArray(id("_FogParams")), (std::vector<float>{0.25f, 0.0f, 3.0f}));

    ASSERT_EQ(Log::lines().size(), 4u);
    EXPECT_EQ(Log::lines()[0].text,
              "Shader property '_Intensity': 1 value(s) not finite (NaN made 0, infinity the largest float)");
    EXPECT_EQ(
        Log::lines()[1].text,
        "Shader property '_LightColor': 2 value(s) not finite (NaN made 0, infinity the largest float)");
    EXPECT_EQ(Log::lines()[0].level, engine::LogLevel::Error);
}

TEST(ShaderInputs, FiniteNumbersPassUntouchedAndUnlogged) {
    PropertySheet sheet;
    Log::clear();
    const float largest = std::numeric_limits<float>::max();
    sheet.setFloat(id("_A"), -largest);
    sheet.setVector(id("_B"), engine::Vector4(largest, 1e-45f, -0.0f, 7.0f));
    EXPECT_EQ(*sheet.getFloat(id("_A")), -largest);
    EXPECT_EQ(*sheet.getVector(id("_B")), engine::Vector4(largest, 1e-45f, -0.0f, 7.0f));
    EXPECT_TRUE(Log::lines().empty());
}

}  // namespace
