// The UI drawn over a frame on llvmpipe: a label's ink and an image's colour land inside the rects their
// RectTransforms give, at two frame sizes, and every text of each scene is drawn, from glyphs of its own,
// over the scene's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/host.h"
#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/pictures.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_renderer.h"
#include "engine/ui/widgets.h"
#include "support/suite_renderer.h"

namespace yingling_test {
namespace {

using engine::Vector2;

class UiRendererSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_renderer.open(640, 360);
        if (!s_renderer) return;
        s_ui = std::make_shared<engine::ui::UiRenderer>();
        s_renderer->setOverlay([ui = s_ui](int width, int height) { ui->draw(width, height); });
    }
    static void TearDownTestSuite() {
        s_ui.reset();
        s_renderer.close();
    }
    void SetUp() override {
        if (!s_renderer) GTEST_SKIP() << s_renderer.skipReason();
    }

    // Pixels with any channel brighter than half, over the whole frame or inside [min, max) (y down).
    static int ink(const std::vector<std::uint8_t>& frame, int width, int height,
                   Vector2 min = {-1e9f, -1e9f}, Vector2 max = {1e9f, 1e9f}, bool inside = true) {
        int count = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* p = &frame[(std::size_t(height - 1 - y) * width + x) * 4];
                const bool lit = p[0] > 128 || p[1] > 128 || p[2] > 128;
                const bool in = x >= min.x && x < max.x && y >= min.y && y < max.y;
                if (lit && in == inside) ++count;
            }
        return count;
    }

    static inline testgpu::SuiteRenderer s_renderer;
    static inline std::shared_ptr<engine::ui::UiRenderer> s_ui;
};

// An empty scene with a camera clearing to black.
class UiPictures : public UiRendererSuite {
protected:
    void SetUp() override {
        UiRendererSuite::SetUp();
        if (IsSkipped()) return;
        m_engine = std::make_unique<engine::Engine>();
        m_engine->setSceneFactory(
            [](const std::string& name) { return std::make_unique<engine::Scene>(name); });
        m_engine->loadSceneNow("UI test");
        auto& camera = scene().createObject("Camera").addComponent<engine::Camera>();
        camera.clearFlags = engine::CameraClearFlags::SolidColor;
        camera.backgroundColor = {0, 0, 0, 1};
    }
    void TearDown() override { m_engine.reset(); }

    engine::Scene& scene() { return m_engine->scene(); }
    engine::GameObject& widget(const char* name, Vector2 anchor, Vector2 offset, Vector2 size,
                               engine::Transform* parent = nullptr) {
        engine::GameObject& object = scene().createObject(name, parent);
        auto& rect = object.addComponent<engine::RectTransform>();
        rect.anchor = anchor;
        rect.offset = offset;
        rect.size = size;
        return object;
    }
    std::vector<std::uint8_t> render(int width, int height) {
        s_renderer->setSize(width, height);
        s_renderer->renderFrame();
        return s_renderer->readFrame();
    }
    glm::ivec3 pixel(const std::vector<std::uint8_t>& frame, int width, int height, int x, int y) {
        const std::uint8_t* p = &frame[(std::size_t(height - 1 - y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }

    std::unique_ptr<engine::Engine> m_engine;
};

struct LabelCase {
    int width, height;
    int alignment;
    Vector2 min, max;  // the label's rect in frame pixels, y down
};

// Anchor (0, 1), offset (200, -100), size 300 x 120, pivot in the middle: reference rect x 50..350,
// y 560..680 up from the bottom; times 0.5 on the 640 x 360 frame, 1 on 1280 x 720, flipped to y down.
const LabelCase kLabels[] = {
    {640, 360, 0, {25, 20}, {175, 80}},   {640, 360, 1, {25, 20}, {175, 80}},
    {640, 360, 2, {25, 20}, {175, 80}},   {1280, 720, 0, {50, 40}, {350, 160}},
    {1280, 720, 1, {50, 40}, {350, 160}}, {1280, 720, 2, {50, 40}, {350, 160}},
};

class UiLabelPicture : public UiPictures, public ::testing::WithParamInterface<LabelCase> {};

TEST_P(UiLabelPicture, ALabelsInkStaysInItsRectAndFollowsItsAlignment) {
    const LabelCase& c = GetParam();
    engine::GameObject& object = widget("Label", {0, 1}, {200, -100}, {300, 120});
    auto& label = object.addComponent<engine::Label>();
    label.text = "雪雪";
    label.fontSize = 100;  // 50 or 100 frame pixels: two glyphs fill two thirds of the width
    label.alignment = c.alignment;
    const std::vector<std::uint8_t> frame = render(c.width, c.height);

    const int inside = ink(frame, c.width, c.height, c.min, c.max);
    const int scale = c.width / 640;
    EXPECT_GT(inside, 250 * scale * scale) << "the glyphs' strokes";
    EXPECT_EQ(ink(frame, c.width, c.height, c.min, c.max, false), 0) << "ink outside the label's rect";

    // Where the ink sits across the rect.
    int left = c.width, right = -1;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (pixel(frame, c.width, c.height, x, y).r > 128)
                left = std::min(left, x), right = std::max(right, x);
    const float slack = 4.0f * scale;  // the glyphs' side bearings
    if (c.alignment == 0) {
        EXPECT_NEAR(left, c.min.x, slack);
    } else if (c.alignment == 1) {
        EXPECT_NEAR((left + right + 1) * 0.5f, (c.min.x + c.max.x) * 0.5f, slack);
    } else {
        EXPECT_NEAR(right + 1, c.max.x, slack);
    }
}

std::string labelCaseName(const ::testing::TestParamInfo<LabelCase>& info) {
    static const char* const kAlignments[] = {"left", "centre", "right"};
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" +
           kAlignments[info.param.alignment];
}

INSTANTIATE_TEST_SUITE_P(SizesAndAlignments, UiLabelPicture, ::testing::ValuesIn(kLabels), labelCaseName);

TEST_F(UiPictures, AnImageFillsExactlyItsRect) {
    // Anchor (1, 0), offset (-100, 100), size 100: reference x 1130..1230, y 50..150 up; on 640 x 360 that
    // is x 565..615, y 285..335 down.
    widget("Image", {1, 0}, {-100, 100}, {100, 100}).addComponent<engine::Image>().color = {1, 0, 0, 1};
    const std::vector<std::uint8_t> frame = render(640, 360);
    for (const glm::ivec2 in : {glm::ivec2(590, 310), glm::ivec2(565, 285), glm::ivec2(614, 334)})
        EXPECT_EQ(pixel(frame, 640, 360, in.x, in.y), glm::ivec3(255, 0, 0)) << in.x << "," << in.y;
    for (const glm::ivec2 out :
         {glm::ivec2(564, 310), glm::ivec2(615, 310), glm::ivec2(590, 284), glm::ivec2(590, 335)})
        EXPECT_EQ(pixel(frame, 640, 360, out.x, out.y), glm::ivec3(0, 0, 0)) << out.x << "," << out.y;
}

// A label's plate: behind its text and fitted to it, not to the label's rect, and gone with the text. On
// 1280 x 720, a label of 800 x 200 in the middle with "雪雪" at 100 px: one line of 1.2 em, so the plate
// runs a quarter em above and below it, y 275..445, and half an em beside the glyphs' advance (the ink
// lies within it, less the side bearings).
TEST_F(UiPictures, APlateSitsBehindItsTextOnlyWhileThereIsText) {
    engine::GameObject& object = widget("Caption", {0.5f, 0.5f}, {0, 0}, {800, 200});
    auto& label = object.addComponent<engine::Label>();
    label.text = "雪雪";
    label.fontSize = 100;
    label.color = {1, 1, 1, 1};
    label.plate = {0, 0, 1, 1};
    std::vector<std::uint8_t> frame = render(1280, 720);
    for (const int y : {276, 444})
        EXPECT_EQ(pixel(frame, 1280, 720, 640, y), glm::ivec3(0, 0, 255)) << "row " << y;
    for (const int y : {272, 448})
        EXPECT_EQ(pixel(frame, 1280, 720, 640, y), glm::ivec3(0, 0, 0)) << "row " << y;
    int plateLeft = -1, plateRight = -1, inkLeft = -1, inkRight = -1;
    for (int x = 0; x < 1280; ++x) {
        if (pixel(frame, 1280, 720, x, 280) == glm::ivec3(0, 0, 255)) {
            if (plateLeft < 0) plateLeft = x;
            plateRight = x;
        }
        for (int y = 290; y < 430; ++y)
            if (pixel(frame, 1280, 720, x, y).r > 128) {
                if (inkLeft < 0) inkLeft = x;
                inkRight = x;
            }
    }
    ASSERT_GE(inkLeft, 0) << "the text was drawn";
    EXPECT_NEAR(plateLeft + plateRight + 1, 1280, 2) << "centred like the text";
    EXPECT_NEAR(inkLeft - plateLeft, 50, 10) << "half an em and a side bearing";
    EXPECT_NEAR(plateRight - inkRight, 50, 10);
    EXPECT_EQ(pixel(frame, 1280, 720, 250, 300), glm::ivec3(0, 0, 0)) << "the label's rect is not filled";

    label.text.clear();
    frame = render(1280, 720);
    EXPECT_EQ(pixel(frame, 1280, 720, 640, 360), glm::ivec3(0, 0, 0)) << "no text, no plate";
}

// Writing on a picture keeps to what the picture leaves it: on the note's lined paper no rule crosses a
// row the writing inks, and a voucher's text starts clear of the perforation of its stub.
TEST_F(UiPictures, WritingOnPaperAndVoucherStaysClearOfRulesAndPerforation) {
    // The note as the level shows it, alone on 1280 x 720: 260 x 70 with text of 26 px, x 20..280.
    engine::GameObject& note = widget("Note", {0, 0.5f}, {150, 0}, {260, 70});
    auto& sheet = note.addComponent<engine::Image>();
    sheet.color = {1, 1, 1, 1};
    sheet.picture = "paper";
    auto& writing = note.addComponent<engine::Label>();
    writing.text = "纸条：密码 8152";
    writing.fontSize = 26;
    writing.color = {1, 0, 0, 1};
    const std::vector<std::uint8_t> frame = render(1280, 720);
    // The rules run from the margin to the margin; the writing is centred well inside them.
    const int ruleX = 20 + 16;
    int inkTop = 720, inkBottom = -1, rules = 0;
    for (int y = 300; y < 420; ++y) {
        for (int x = 20; x < 280; ++x) {
            const glm::ivec3 p = pixel(frame, 1280, 720, x, y);
            if (p.r > 200 && p.g < 120) inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
        }
        const glm::ivec3 p = pixel(frame, 1280, 720, ruleX, y);
        if (p.r > 60 && p.r < 240) ++rules;  // a rule: darker than the sheet, brighter than the black
    }
    ASSERT_LT(inkTop, inkBottom) << "the writing was drawn";
    EXPECT_GE(rules, 2) << "the paper is ruled";
    for (int y = inkTop; y <= inkBottom; ++y)
        EXPECT_EQ(pixel(frame, 1280, 720, ruleX, y), glm::ivec3(255, 255, 255)) << "a rule crosses row " << y;

    // The voucher: perforation at 14 % of its width; its text area starts a tenth of its height past it.
    const engine::ui::ScreenRect voucher{{20, 305}, {280, 415}};
    const engine::ui::ScreenRect area = engine::ui::pictureTextArea("voucher", voucher);
    EXPECT_FLOAT_EQ(area.min.x, 20 + 260 * 0.14f + 11);
    EXPECT_LT(area.max.x, voucher.max.x);
    EXPECT_EQ(area.min.y, voucher.min.y);
    const engine::ui::ScreenRect paper = engine::ui::pictureTextArea("paper", voucher);
    EXPECT_EQ(paper.min, voucher.min);
    EXPECT_EQ(paper.max, voucher.max);
}

TEST_F(UiPictures, HiddenWidgetsDrawNothing) {
    engine::GameObject& panel = widget("Panel", {0.5f, 0.5f}, {0, 0}, {400, 300});
    panel.addComponent<engine::Image>().color = {1, 1, 1, 1};
    engine::GameObject& text = widget("Text", {0.5f, 0.5f}, {0, 0}, {400, 100}, &panel.transform());
    text.addComponent<engine::Label>().text = "雪";
    panel.setActive(false);
    EXPECT_EQ(ink(render(640, 360), 640, 360), 0);
    panel.setActive(true);
    panel.getComponent<engine::Image>()->setEnabled(false);
    const int shown = ink(render(640, 360), 640, 360);
    EXPECT_GT(shown, 0) << "the label under a panel whose image is off";
    text.setActive(false);
    EXPECT_EQ(ink(render(640, 360), 640, 360), 0);
}

class UiScenePictures : public UiRendererSuite, public ::testing::WithParamInterface<const char*> {};

TEST_P(UiScenePictures, EveryTextOfTheSceneIsDrawnFromItsOwnGlyphs) {
    engine::Host host;
    ASSERT_TRUE(host.launch(GetParam()));
    host.frame(0.02f);
    s_ui->draw(640, 360);  // the UI alone: the scene's picture is another test's
    const float scale = engine::ui::UiLayout::canvasScale(640, 360);
    int texts = 0;
    for (const auto& object : host.engine().scene().objects())
        for (const engine::Label* label : object->getComponents<engine::Label>()) {
            ++texts;
            EXPECT_TRUE(s_ui->fonts().missingGlyphs(label->text, label->fontSize * scale).empty())
                << GetParam() << " " << object->path() << ": \"" << label->text << "\"";
        }
    EXPECT_GT(texts, 0);
}

// The scene's picture with its UI, against the same frame with every text emptied: each shown, visible
// label changes at least 20 pixels of its own rect by more than 24 levels in some channel.
TEST_P(UiScenePictures, EveryShownTextIsDrawnOverTheScenesPicture) {
    constexpr int kWidth = 640, kHeight = 360;
    engine::Host host;
    ASSERT_TRUE(host.launch(GetParam()));
    host.frame(0.02f);
    s_renderer->setSize(kWidth, kHeight);
    s_renderer->renderFrame();
    const std::vector<std::uint8_t> withText = s_renderer->readFrame();

    const auto layout = engine::ui::UiLayout::of(host.engine().scene(), kWidth, kHeight);
    std::vector<std::pair<engine::Label*, std::string>> emptied;
    for (const engine::ui::UiElement& e : layout.elements())
        if (e.label && !e.label->text.empty())
            emptied.emplace_back(e.label, std::exchange(e.label->text, ""));
    s_renderer->renderFrame();
    const std::vector<std::uint8_t> withoutText = s_renderer->readFrame();
    for (auto& [label, text] : emptied) label->text = text;

    int shown = 0;
    for (const engine::ui::UiElement& e : layout.elements()) {
        if (!e.label || e.label->text.empty() || e.label->color.a < 0.5f) continue;
        const int x0 = std::max(0, int(e.rect.min.x)), x1 = std::min(kWidth, int(e.rect.max.x));
        const int y0 = std::max(0, int(e.rect.min.y)), y1 = std::min(kHeight, int(e.rect.max.y));
        if (x0 >= x1 || y0 >= y1) continue;
        ++shown;
        int changed = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const std::size_t i = (std::size_t(kHeight - 1 - y) * kWidth + x) * 4;
                for (int c = 0; c < 3; ++c)
                    if (std::abs(int(withText[i + c]) - int(withoutText[i + c])) > 24) {
                        ++changed;
                        break;
                    }
            }
        EXPECT_GE(changed, 20) << GetParam() << " " << e.object->path() << ": \"" << e.label->text << "\"";
    }
    // The ending's panel and its texts come up later in its story.
    if (std::string(GetParam()) != "End") {
        EXPECT_GT(shown, 0) << GetParam() << " shows no text as it starts";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryScene, UiScenePictures, ::testing::Values("Start", "Main", "Main1", "End"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace yingling_test
