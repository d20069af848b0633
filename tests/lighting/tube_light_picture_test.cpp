// The tube light on llvmpipe: a white floor lit by a sphere light, a tube and a tube cut by a shadow plane,
// against values derived by hand (inverse-square falloff, the line integral of cos / d^2, the feather ramp).
#include <algorithm>
#include <cmath>

#include "TubeLight/Scripts/TubeLight.h"
#include "lighting/light_picture_fixture.h"

namespace yingling_test {
namespace {

using namespace engine;

class TubeLightPictureTest : public LightPictureTest {
protected:
    // Intensity 1 of white light is a linear colour of 1; a long range leaves the window at practically 1.
    TubeLight& addTube(const Vector3& position, const Vector3& euler, float length) {
        TubeLight& light = addLight<TubeLight>("Tube", position, euler);
        light.m_Intensity = 1;
        light.m_Range = 100;
        light.m_Radius = 0.05f;
        light.m_Length = length;
        return light;
    }
    // The mean over the segment from a to b of max(cos, 0) / d^2 at floor point p (normal +y): Simpson's
    // rule, in double precision.
    static float meanCosOverDistanceSquared(const Vector3& a, const Vector3& b, const Vector3& p) {
        const int n = 2000;
        double sum = 0;
        for (int i = 0; i <= n; ++i) {
            const glm::dvec3 l = glm::mix(glm::dvec3(a), glm::dvec3(b), double(i) / n) - glm::dvec3(p);
            const double d2 = glm::dot(l, l);
            const double f = std::max(l.y / std::sqrt(d2), 0.0) / d2;
            sum += f * (i == 0 || i == n ? 1 : (i % 2 ? 4 : 2));
        }
        return float(sum / (3.0 * n));
    }
    // How far along the segment from a to b the point nearest p lies, as a fraction of it (outside 0..1
    // past its ends).
    static float alongSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
        return glm::dot(p - a, b - a) / glm::dot(b - a, b - a);
    }
    static float distanceToSegment(const Vector3& a, const Vector3& b, const Vector3& p) {
        return glm::length(p - glm::mix(a, b, std::clamp(alongSegment(a, b, p), 0.0f, 1.0f)));
    }
    // Checks every fourth pixel of the floor at least `clearance` from the segment against the mean of
    // cos / d^2 along it; how many it checked.
    int expectMeanAlongSegment(const std::vector<Color>& picture, const Vector3& from, const Vector3& to,
                               float clearance) {
        int checked = 0;
        for (int y = 1; y < kPixels; y += 4)
            for (int x = 1; x < kPixels; x += 4) {
                const Vector3 p = floorPoint(x, y);
                if (distanceToSegment(from, to, p) < clearance) continue;
                const float e = meanCosOverDistanceSquared(from, to, p);
                EXPECT_NEAR(red(picture, x, y), e, 0.005f * e + 1e-4f) << "at " << p.x << ", " << p.z;
                ++checked;
            }
        return checked;
    }
    // The shader's window at distance s beyond the surface, for range R.
    static float window(float s, float R) {
        const float x = s * s / (R * R);
        const float w = std::clamp(1.0f - x * x, 0.0f, 1.0f);
        return w * w;
    }
};

TEST_F(TubeLightPictureTest, SphereLightFallsOffAsTheInverseSquare) {
    addFloor();
    addTopCamera();
    const Vector3 light(0.3f, 1.0f, -0.2f);
    addTube(light, {0, 0, 0}, 0);
    const auto picture = render();

    int checked = 0;
    for (int y = 0; y < kPixels; y += 3)
        for (int x = 0; x < kPixels; x += 3) {
            const Vector3 p = floorPoint(x, y);
            const Vector3 toLight = light - p;
            const float d = glm::length(toLight);
            const float expected = (toLight.y / d) / (d * d) * window(d - 0.05f, 100);
            EXPECT_NEAR(red(picture, x, y), expected, 0.005f * expected + 1e-4f)
                << "at " << p.x << ", " << p.z;
            ++checked;
        }
    EXPECT_GT(checked, 400);
}

TEST_F(TubeLightPictureTest, TubeGivesTheMeanOfCosOverDistanceSquaredAlongItsSegment) {
    addFloor();
    addTopCamera();
    const Vector3 centre(0, 0.8f, 0);
    const float length = 2;
    addTube(centre, {0, 0, 90}, length);  // local up turned onto the world x axis
    const auto picture = render();

    const Vector3 from = centre - Vector3(length * 0.5f, 0, 0), to = centre + Vector3(length * 0.5f, 0, 0);
    expectMeanAlongSegment(picture, from, to, 0.0f);
}

// A long tube with a short reach lights the floor within its reach of the segment, beyond its ends too, and
// nothing further off: what the proxy around it covers must take in all of that reach and may leave out
// only what lies beyond it.
TEST_F(TubeLightPictureTest, LongTubeLightsAllItsReachAndNothingBeyond) {
    addFloor();
    addTopCamera();
    const Vector3 centre(0.2f, 0.3f, 0.1f);
    const float length = 2.4f, range = 1;
    TubeLight& tube = addTube(centre, {0, 30, 90}, length);  // along the floor, turned 30 degrees about y
    tube.m_Range = range;
    const auto picture = render();

    const Vector3 half = tube.transform().up() * (length * 0.5f);
    const Vector3 from = centre - half, to = centre + half;
    int pastTheEnds = 0, outOfReach = 0;
    for (int y = 1; y < kPixels; y += 3)
        for (int x = 1; x < kPixels; x += 3) {
            const Vector3 p = floorPoint(x, y);
            const float along = alongSegment(from, to, p);
            const float beyond = distanceToSegment(from, to, p) - 0.05f;
            const float e = meanCosOverDistanceSquared(from, to, p) * window(beyond, range);
            EXPECT_NEAR(red(picture, x, y), e, 0.005f * e + 1e-4f) << "at " << p.x << ", " << p.z;
            if (beyond >= range) {
                EXPECT_EQ(red(picture, x, y), 0.0f) << "at " << p.x << ", " << p.z;
                ++outOfReach;
            } else if ((along < 0 || along > 1) && e > 0.01f) {
                ++pastTheEnds;
            }
        }
    EXPECT_GT(pastTheEnds, 20);
    EXPECT_GT(outOfReach, 100);
}

// A tube lying low and leaning into the floor, its lower end sunk below it: each floor point gets the mean
// over the whole segment of what the part above its horizon sends; a point whose horizon the capsule lies
// wholly below would get nothing (none of the floor in view).
TEST_F(TubeLightPictureTest, TubeSunkIntoTheFloorLightsItFromItsPartAboveOnly) {
    addFloor();
    addTopCamera();
    const Vector3 centre(0, 0.05f, 0);
    const float length = 1;
    addTube(centre, {0, 0, 80}, length);  // local up leaned 80 degrees towards -x: the -x end is the higher
    const auto picture = render();

    const float angle = glm::radians(80.0f);
    const Vector3 half = Vector3(-std::sin(angle), std::cos(angle), 0) * (length * 0.5f);
    const Vector3 from = centre - half, to = centre + half;
    // Close to the segment the shader keeps the value finite inside the capsule.
    EXPECT_GT(expectMeanAlongSegment(picture, from, to, 0.25f), 200);
}

TEST_F(TubeLightPictureTest, ShadowPlaneCutsTheLightOffBeyondItWithTheFeatherGiven) {
    addFloor();
    addTopCamera();
    const Vector3 light(0, 1, 0);
    TubeLight& tube = addTube(light, {0, 0, 0}, 0);
    GameObject& wall = scene().createObject("Wall");
    wall.transform().setPosition({0.5f, 0, 0});
    wall.transform().setEulerAngles({0, 90, 0});  // forward +x: the light is cut off for x > 0.5
    auto& plane = wall.addComponent<TubeLightShadowPlane>();
    plane.m_Feather = 5;  // fades in over 0.5 behind the plane
    tube.m_ShadowPlanes[0] = Ref<TubeLightShadowPlane>(&plane);
    const auto picture = render();

    int beyond = 0, ramp = 0, full = 0;
    for (int y = 0; y < kPixels; y += 2)
        for (int x = 0; x < kPixels; ++x) {
            const Vector3 p = floorPoint(x, y);
            const Vector3 toLight = light - p;
            const float d = glm::length(toLight);
            const float unclipped = (toLight.y / d) / (d * d) * window(d - 0.05f, 100);
            const float keep = std::clamp((0.5f - p.x) / 0.5f, 0.0f, 1.0f);
            const float value = red(picture, x, y);
            if (p.x > 0.5f) {
                EXPECT_EQ(value, 0.0f) << "at " << p.x;
                ++beyond;
            } else {
                EXPECT_NEAR(value, unclipped * keep, 0.005f * unclipped + 1e-4f)
                    << "at " << p.x << ", " << p.z;
                ++(keep < 1 ? ramp : full);
            }
        }
    EXPECT_GT(beyond, 100);
    EXPECT_GT(ramp, 100);
    EXPECT_GT(full, 100);
}

}  // namespace
}  // namespace yingling_test
