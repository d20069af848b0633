// Where widgets land on the screen: anchors, offsets, pivots and nesting on the 1280 x 720 reference canvas,
// scaled to frames of other sizes and shapes; what is hidden is not laid out; what stops a pointer.
#include "engine/ui/ui_layout.h"

#include "engine/ui/widgets.h"
#include "probe.h"

namespace probe {
namespace {

using engine::ui::ScreenRect;
using engine::ui::UiLayout;

// Canvas is the reference canvas centred in the frame; Edge sits on the frame itself, anchored top-right.
constexpr const char* kScene = R"({"objects":[
  {"name":"Canvas","components":[{"type":"RectTransform","size":[1280,720]}],"children":[
    {"name":"Corner","components":[{"type":"RectTransform","anchor":[1,0],"offset":[-100,100],"size":[100,100]},
                                   {"type":"Image"}]},
    {"name":"Panel","components":[{"type":"RectTransform","anchor":[0.5,1],"offset":[0,-40],"size":[400,200],
                                   "pivot":[0.5,1]},{"type":"Image","color":[0,0,0,0]}],"children":[
      {"name":"Child","components":[{"type":"RectTransform","anchor":[0,0],"offset":[10,10],"size":[50,20],
                                     "pivot":[0,0]},{"type":"Button"}]}]}]},
  {"name":"Edge","components":[{"type":"RectTransform","anchor":[1,1],"offset":[-60,-30],"size":[100,40]}]},
  {"name":"Hidden","active":false,"components":[{"type":"RectTransform"}],"children":[
    {"name":"Inner","components":[{"type":"RectTransform"},{"type":"Image"}]}]}
]})";

struct Case {
    int width, height;
    ScreenRect corner, panel, child, edge;  // frame pixels, y down, worked out by hand
};

// Each rect: the parent's anchor point plus the offset, less pivot x size, in reference pixels (y up);
// then times the scale min(w/1280, h/720) and flipped to y down. The canvas is 1280 x 720 reference
// pixels centred in a root as large as the frame over the scale.
const Case kCases[] = {
    {1280,
     720,
     {{1130, 570}, {1230, 670}},
     {{440, 40}, {840, 240}},
     {{450, 210}, {500, 230}},
     {{1170, 10}, {1270, 50}}},
    {640,
     360,
     {{565, 285}, {615, 335}},
     {{220, 20}, {420, 120}},
     {{225, 105}, {250, 115}},
     {{585, 5}, {635, 25}}},
    // Wider: scale 1, the canvas centred 160 px in; Edge follows the frame's own corner.
    {1600,
     720,
     {{1290, 570}, {1390, 670}},
     {{600, 40}, {1000, 240}},
     {{610, 210}, {660, 230}},
     {{1490, 10}, {1590, 50}}},
    // Taller: scale 1, the canvas centred 152 px down.
    {1280,
     1024,
     {{1130, 722}, {1230, 822}},
     {{440, 192}, {840, 392}},
     {{450, 362}, {500, 382}},
     {{1170, 10}, {1270, 50}}},
};

class UiLayoutTest : public EngineTest, public ::testing::WithParamInterface<Case> {};

void expectRect(const ScreenRect& got, const ScreenRect& want, const char* what) {
    EXPECT_NEAR(got.min.x, want.min.x, 1e-3) << what;
    EXPECT_NEAR(got.min.y, want.min.y, 1e-3) << what;
    EXPECT_NEAR(got.max.x, want.max.x, 1e-3) << what;
    EXPECT_NEAR(got.max.y, want.max.y, 1e-3) << what;
}

TEST_P(UiLayoutTest, RectsFollowAnchorsOffsetsPivotsAndTheScale) {
    const Case& c = GetParam();
    writeScene("Start", kScene);
    ASSERT_TRUE(launch());
    const UiLayout layout = UiLayout::of(scene(), c.width, c.height);
    const auto& e = layout.elements();
    ASSERT_EQ(e.size(), 5u) << "Hidden and what is under it are not laid out";
    const char* order[] = {"Canvas", "Corner", "Panel", "Child", "Edge"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(e[i].object->name(), order[i]);
    EXPECT_EQ(e[1].parent, 0);
    EXPECT_EQ(e[3].parent, 2);
    EXPECT_EQ(e[4].parent, -1);
    expectRect(e[1].rect, c.corner, "Corner");
    expectRect(e[2].rect, c.panel, "Panel");
    expectRect(e[3].rect, c.child, "Child");
    expectRect(e[4].rect, c.edge, "Edge");
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, UiLayoutTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

class UiHitTest : public EngineTest {};

TEST_F(UiHitTest, PointersStopAtWidgetsAndVisibleImagesOnly) {
    writeScene("Start", kScene);
    ASSERT_TRUE(launch());
    const UiLayout layout = UiLayout::of(scene(), 1280, 720);
    EXPECT_EQ(layout.hit({1180, 620}), 1) << "Corner's image";
    EXPECT_EQ(layout.hit({475, 220}), 3) << "Child's button, over the panel";
    EXPECT_EQ(layout.hit({700, 100}), -1) << "the panel's image is fully transparent";
    EXPECT_EQ(layout.hit({1220, 30}), -1) << "Edge has nothing to show";
    EXPECT_EQ(layout.handlerOf(1), -1) << "an image alone handles nothing";
    EXPECT_EQ(layout.handlerOf(3), 3);

    object("Canvas/Corner").getComponent<engine::Image>()->setEnabled(false);
    EXPECT_EQ(UiLayout::of(scene(), 1280, 720).hit({1180, 620}), -1) << "a disabled image is not shown";
}

}  // namespace
}  // namespace probe
