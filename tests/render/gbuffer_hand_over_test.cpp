// The G-buffer pass hands its work to the device in pieces, so that a software rasteriser draws the first
// pieces while the next are set up.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/device.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"

namespace yingling_test {
namespace {

using namespace engine;

// What the frame sends: each draw's triangle count, and -1 for a flush.
class HandOverDevice final : public render::ForwardingDevice {
public:
    HandOverDevice() : ForwardingDevice(render::makeNullDevice()) {}
    void draw(const render::DrawCall& call) override {
        // An indexed triangle list spends three indices on a triangle, so the division turns the
        // call into its triangle count. The event is recorded before the call is forwarded, which
        // keeps the list in the order the renderer issued its draws and flushes.
        events.push_back(call.indexCount / 3);
        ForwardingDevice::draw(call);
    }
    void flush() override {
        events.push_back(-1);
        ForwardingDevice::flush();
    }
    // In call order across the whole frame. The test reads it after the frame through a reference,
    // while the renderer owns the device.
    std::vector<long> events;
};

// A flat strip of `triangles` triangles, a unit wide and long, facing -z.
std::unique_ptr<Mesh> strip(int triangles) {
    auto mesh = std::make_unique<Mesh>();
    std::vector<Vector3> positions;
    std::vector<std::uint32_t> indices;
    // Two triangles make a column, so the count must be even and at least 2: an odd one would lose
    // a triangle, and the draw would no longer match the count the test looks for. 100 triangles
    // give 50 columns, 102 vertices and 300 indices.
    const int columns = triangles / 2;
    for (int i = 0; i <= columns; ++i) {
        const float x = float(i) / float(columns) - 0.5f;
        positions.push_back({x, -0.5f, 0.0f});
        positions.push_back({x, 0.5f, 0.0f});
    }
    for (std::uint32_t i = 0; i < std::uint32_t(columns); ++i) {
        const std::uint32_t a = 2 * i;
        // Column i has its left edge at vertices a (bottom) and a + 1 (top), and its right edge at
        // a + 2 and a + 3. Both triangles share the diagonal from a to a + 3 and wind the same
        // way, so the whole strip faces one side.
        for (std::uint32_t index : {a, a + 1, a + 3, a, a + 3, a + 2}) indices.push_back(index);
    }
    mesh->setVertices(positions);
    mesh->setTriangles(indices);
    // Normals and bounds are worked out from the vertices and triangles, so both must be set
    // first.
    mesh->recalculateNormals();
    mesh->recalculateBounds();
    return mesh;
}

struct HandOverCase {
    const char* name;
    int objects;
    int trianglesEach;
    bool split;  // whether the pass is handed over before its last draw
};

void PrintTo(const HandOverCase& c, std::ostream* os) {
    *os << c.name;
}

class GBufferHandOver : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(GBufferHandOver, LongPassIsHandedOverInPiecesAndAShortOneWhole) {
    const HandOverCase& c = GetParam();
    auto owned = std::make_unique<HandOverDevice>();
    // Taken before the move, since `owned` is null afterwards; it stays valid for as long as the
    // renderer keeps the device.
    HandOverDevice& device = *owned;
    render::Renderer renderer(std::move(owned), 64, 64);
    Engine engine;
    engine.setSceneFactory([](const std::string& name) { return std::make_unique<Scene>(name); });
    engine.loadSceneNow("Hand-over");
    const std::unique_ptr<Mesh> mesh = strip(c.trianglesEach);
    Material material(Shader::find("Standard"));
    for (int i = 0; i < c.objects; ++i) {
        GameObject& object = engine.scene().createObject("Strip");
        // Each strip lies 0.1 behind the one before, so fifteen of them run from z = 3.0 to 4.4
        // and no two share a depth.
        object.transform().setPosition({0.0f, 0.0f, 3.0f + 0.1f * float(i)});
        object.addComponent<MeshFilter>().setSharedMesh(mesh.get());
        object.addComponent<MeshRenderer>().setSharedMaterial(&material);
    }
    GameObject& eye = engine.scene().createObject("Camera");
    eye.addComponent<Camera>().clearFlags = CameraClearFlags::SolidColor;

    renderer.renderFrame();

    // The strips' draws, and the flushes among them (before the last strip's draw).
    const long each = c.trianglesEach;
    // Found first so that flushes after the final strip, such as one that ends the pass or the
    // frame, are not taken for a hand-over within it. Strips are known only by their triangle
    // count.
    std::size_t last = 0;
    for (std::size_t i = 0; i < device.events.size(); ++i)
        if (device.events[i] == each) last = i;
    int strips = 0, flushesAmongThem = 0, sinceFlush = 0, longestPiece = 0;
    for (std::size_t i = 0; i <= last; ++i) {
        if (device.events[i] == each) {
            ++strips;
            sinceFlush += c.trianglesEach;
            // Updated at every strip and not at the flush, because the last piece has no counted
            // flush to close it. Flushes before the first strip are left out by the test on
            // `strips` below.
            longestPiece = std::max(longestPiece, sinceFlush);
        } else if (device.events[i] == -1 && strips > 0) {
            ++flushesAmongThem;
            sinceFlush = 0;
        }
    }
    // One draw for each object: merged or missing strips would make the piece lengths below
    // meaningless.
    ASSERT_EQ(strips, c.objects);
    EXPECT_EQ(flushesAmongThem > 0, c.split);
    if (c.split) {
        // Pieces grow by 2000 triangles at a time, and half of 15 * 2000 is 15000, so the longest
        // that passes is seven strips, or 14000.
        EXPECT_LT(longestPiece, c.objects * c.trianglesEach / 2) << "pieces of about a third or less";
    }
}

INSTANTIATE_TEST_SUITE_P(Frames, GBufferHandOver,
                         ::testing::Values(HandOverCase{"ThirtyThousandTriangles", 15, 2000, true},
                                           HandOverCase{"AFewHundredTriangles", 3, 100, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace yingling_test
