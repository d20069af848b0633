// A person's input as the game takes it, on a 1280 x 720 frame (one frame pixel per reference pixel):
// buttons, panels, sliders and text fields take their pointers first, and only pointers the UI does not
// take walk, jump and turn the player. The touch controls' places: stick centre (200, 530) with 110 px of
// travel, jump button centre (1110, 560), look area x >= 640.
#include "engine/app/game_controls.h"

#include "engine/app/host.h"
#include "engine/physics/player_controller.h"
#include "engine/render/camera.h"
#include "engine/ui/widgets.h"
#include "probe.h"

namespace probe {
namespace {

using engine::Vector2;

// Frame pixels: Under 270..370 x 335..385 beneath Panel 220..420 x 260..460; Go 860..1060 x 330..390 with
// Icon 940..980 x 340..380 on it; Volume 440..840 x 520..560 (handle travel 460..820); Field 490..790 x
// 155..205, three characters at most.
constexpr const char* kScene = R"({"objects":[
  {"name":"Canvas","components":[{"type":"RectTransform","size":[1280,720]},
    {"type":"EscapeKey","buttons":["Canvas/Under","Canvas/Go"]}],"children":[
    {"name":"Under","components":[{"type":"RectTransform","anchor":[0.25,0.5],"size":[100,50]},{"type":"Image"},
      {"type":"Button","onClick":[{"target":"Managers","component":"ProbeScript","handler":"Click"}]}]},
    {"name":"Panel","components":[{"type":"RectTransform","anchor":[0.25,0.5],"size":[200,200]},
      {"type":"Image","color":[0.1,0.1,0.1,0.8]}]},
    {"name":"Go","components":[{"type":"RectTransform","anchor":[0.75,0.5],"size":[200,60]},{"type":"Image"},
      {"type":"Button","onClick":[{"target":"Managers/B","component":"ProbeScript","handler":"Click"}]}],
     "children":[{"name":"Icon","components":[{"type":"RectTransform","size":[40,40]},{"type":"Image"}]}]},
    {"name":"Volume","components":[{"type":"RectTransform","anchor":[0.5,0.25],"size":[400,40]},
      {"type":"Slider","value":0.5,"onValueChanged":[{"target":"Managers/C","component":"ProbeScript","handler":"Slide"}]}]},
    {"name":"Field","components":[{"type":"RectTransform","anchor":[0.5,0.75],"size":[300,50]},{"type":"Image"},
      {"type":"InputField","characterLimit":3}]}]},
  {"name":"Player","components":[{"type":"PlayerController"}],"children":[
    {"name":"Eye","components":[{"type":"Camera"}]}]},
  {"name":"Managers","components":[{"type":"ProbeScript","tag":"a"}],"children":[
    {"name":"B","components":[{"type":"ProbeScript","tag":"b"}]},
    {"name":"C","components":[{"type":"ProbeScript","tag":"c"}]}]}
]})";

// What the physics stage was told, frame by frame.
class RecordedPhysics final : public engine::PlayerPhysics {
public:
    Vector2 walk{0.0f};
    bool jump = false;
    void step(float) override {}
    void setMoveInput(const Vector2& w, bool j) override {
        walk = w;
        jump = j;
    }
    void sceneLoaded() override {}
};

class GameControlsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        writeScene("Start", kScene);
        ASSERT_TRUE(launch());
        auto physics = std::make_unique<RecordedPhysics>();
        m_physics = physics.get();
        host().setPhysics(std::move(physics));
    }
    // One frame with the input given so far applied in its input stage.
    void frame() {
        host().queueInput([this] { m_controls.apply(host(), 1280, 720); });
        frames(1);
    }
    void click(const Vector2& at) {
        m_controls.pointerDown(0, at);
        m_controls.pointerUp(0, at);
        frame();
    }
    engine::PlayerController& player() { return *object("Player").getComponent<engine::PlayerController>(); }
    float pitch() {
        const float x = object("Player/Eye").transform().localEulerAngles().x;
        return x > 180.0f ? x - 360.0f : x;
    }
    engine::InputField& field() { return *object("Canvas/Field").getComponent<engine::InputField>(); }

    engine::GameControls m_controls;
    RecordedPhysics* m_physics = nullptr;
};

TEST_F(GameControlsTest, AButtonClicksWhenReleasedOverItself) {
    click({900, 360});
    EXPECT_EQ(count("b.Click"), 1u);
    click({960, 360});  // on the icon: the button under it handles the pointer
    EXPECT_EQ(count("b.Click"), 2u);
    m_controls.pointerDown(0, {900, 360});
    m_controls.pointerUp(0, {900, 450});
    frame();
    EXPECT_EQ(count("b.Click"), 2u) << "released off the button";
    m_controls.pointerDown(0, {900, 360});
    frame();
    object("Canvas/Go").setActive(false);
    m_controls.pointerUp(0, {900, 360});
    frame();
    EXPECT_EQ(count("b.Click"), 2u) << "hidden while held";
}

TEST_F(GameControlsTest, APanelStopsPointersReachingWhatIsUnderIt) {
    click({320, 360});
    EXPECT_EQ(count("a.Click"), 0u);
    object("Canvas/Panel").setActive(false);
    click({320, 360});
    EXPECT_EQ(count("a.Click"), 1u);
}

TEST_F(GameControlsTest, ADragFromAButtonNeverTurnsTheView) {
    const float yaw = player().yaw();
    m_controls.pointerDown(1, {900, 360});
    m_controls.pointerMove(1, {1000, 300});
    frame();
    m_controls.pointerUp(1, {1000, 300});
    frame();
    EXPECT_EQ(player().yaw(), yaw);
    EXPECT_EQ(pitch(), 0.0f);

    // The same drag on the open right half: 100 px right, 60 px up at a quarter degree per pixel.
    m_controls.pointerDown(1, {900, 200});
    m_controls.pointerMove(1, {1000, 140});
    frame();
    m_controls.pointerUp(1, {1000, 140});
    frame();
    EXPECT_NEAR(player().yaw(), yaw + 25.0f, 1e-3);
    EXPECT_NEAR(pitch(), -15.0f, 1e-3);
}

TEST_F(GameControlsTest, MouseLookWaitsWhileAWidgetHoldsAPointer) {
    m_controls.pointerDown(0, {640, 540});  // the slider
    m_controls.look({10.0f, 0.0f});
    frame();
    EXPECT_EQ(player().yaw(), 0.0f);
    m_controls.pointerUp(0, {640, 540});
    m_controls.look({10.0f, 4.0f});
    frame();
    EXPECT_NEAR(player().yaw(), 10.0f, 1e-3);
    EXPECT_NEAR(pitch(), 4.0f, 1e-3);
}

TEST_F(GameControlsTest, TheStickWalksWhereItIsPushed) {
    struct Push {
        Vector2 to;
        Vector2 walk;
    };
    const Push pushes[] = {
        {{200, 420}, {0, 1}},     // up the screen: forward
        {{200, 750}, {0, -1}},    // past the travel: full back
        {{310, 530}, {1, 0}},     // right
        {{255, 530}, {0.5f, 0}},  // half way
        {{210, 530}, {0, 0}},     // inside the dead zone
    };
    m_controls.pointerDown(2, {200, 530});
    for (const Push& p : pushes) {
        m_controls.pointerMove(2, p.to);
        frame();
        EXPECT_NEAR(m_physics->walk.x, p.walk.x, 1e-5) << p.to.x << "," << p.to.y;
        EXPECT_NEAR(m_physics->walk.y, p.walk.y, 1e-5) << p.to.x << "," << p.to.y;
    }
    m_controls.pointerMove(2, {200, 420});
    m_controls.pointerUp(2, {200, 420});
    frame();
    EXPECT_EQ(m_physics->walk, Vector2(0.0f));
    EXPECT_EQ(player().yaw(), 0.0f) << "the stick is not the look area";
}

TEST_F(GameControlsTest, WalkKeysAddToTheStickUpToFullSpeed) {
    m_controls.setKeyWalk({1, 1});
    frame();
    EXPECT_NEAR(glm::length(m_physics->walk), 1.0f, 1e-5);
    EXPECT_NEAR(m_physics->walk.x, m_physics->walk.y, 1e-6);
}

TEST_F(GameControlsTest, JumpLastsOneFramePerPress) {
    m_controls.pointerDown(3, {1110, 560});
    frame();
    EXPECT_TRUE(m_physics->jump);
    frame();
    EXPECT_FALSE(m_physics->jump) << "held, not pressed again";
    m_controls.pointerUp(3, {1110, 560});
    m_controls.jump();
    frame();
    EXPECT_TRUE(m_physics->jump);
    EXPECT_EQ(player().yaw(), 0.0f) << "the jump button is not the look area";
}

TEST_F(GameControlsTest, ASliderFollowsItsPointer) {
    m_controls.pointerDown(0, {460, 540});
    frame();
    m_controls.pointerMove(0, {820, 540});
    frame();
    m_controls.pointerMove(0, {1000, 540});  // past the end: still 1, nothing new to tell
    frame();
    m_controls.pointerUp(0, {1000, 540});
    frame();
    std::vector<std::string> slides;
    for (const std::string& entry : journal())
        if (entry.rfind("c.Slide", 0) == 0) slides.push_back(entry);
    EXPECT_EQ(slides, (std::vector<std::string>{"c.Slide 0", "c.Slide 1"}));
    EXPECT_EQ(object("Canvas/Volume").getComponent<engine::Slider>()->value(), 1.0f);
}

TEST_F(GameControlsTest, AFocusedFieldTakesTheKeyboard) {
    m_controls.text("x");
    frame();
    EXPECT_EQ(field().text, "") << "no focus yet";
    click({640, 180});
    m_controls.text("雪");
    m_controls.text("a\tb");  // a control character is dropped
    m_controls.text("c");     // past the limit of three
    m_controls.setKeyWalk({0, 1});
    m_controls.jump();
    frame();
    EXPECT_EQ(field().text, "雪ab");
    EXPECT_EQ(m_physics->walk, Vector2(0.0f)) << "typing, not walking";
    EXPECT_FALSE(m_physics->jump);

    m_controls.compose("xue");
    m_controls.key(engine::ui::UiKey::Backspace);  // the input method's own
    frame();
    EXPECT_EQ(field().text, "雪ab");
    m_controls.compose("");
    for (int i = 0; i < 3; ++i) m_controls.key(engine::ui::UiKey::Backspace);
    frame();
    EXPECT_EQ(field().text, "") << "the three-byte character goes in one backspace";

    click({100, 650});  // elsewhere
    m_controls.text("y");
    frame();
    EXPECT_EQ(field().text, "");
    EXPECT_EQ(m_physics->walk, Vector2(0, 1));
}

TEST_F(GameControlsTest, EnterLeavesTheField) {
    click({640, 180});
    m_controls.key(engine::ui::UiKey::Enter);
    m_controls.text("z");
    frame();
    EXPECT_EQ(field().text, "");
}

// Escape presses the first of the scene's EscapeKey buttons that is shown and interactable, once.
TEST_F(GameControlsTest, EscapePressesTheFirstShownButtonTheSceneNames) {
    struct Step {
        const char* hide;     // an object to hide first, or empty
        bool goInteractable;  // Go's interactable flag before the press
        const char* pressed;  // the journal entry the press adds, or empty
    };
    const Step steps[] = {{"", true, "a.Click"}, {"Canvas/Under", true, "b.Click"}, {"", false, ""}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pressed);
        if (*step.hide) object(step.hide).setActive(false);
        object("Canvas/Go").getComponent<engine::Button>()->interactable = step.goInteractable;
        const std::size_t mark = journal().size();
        m_controls.escape();
        frame();
        std::size_t clicks = 0;
        for (const std::string& entry : since(mark))
            if (entry.ends_with(".Click")) {
                ++clicks;
                EXPECT_EQ(entry, step.pressed);
            }
        EXPECT_EQ(clicks, *step.pressed ? 1u : 0u);
    }
}

// The real scenes: Escape opens a level's settings panel through its settings button, and
// the next Escape closes it again; on the title it closes the settings panel the settings button opened.
struct EscapeCase {
    const char* scene;
    const char* panel;
    bool opensIt;  // a level's Escape opens its panel; the title's only closes one
};

class GameControlsEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(GameControlsEscape, EscapeOpensAndClosesTheSettingsPanel) {
    const EscapeCase& c = GetParam();
    engine::Host host;
    ASSERT_TRUE(host.launch(c.scene));
    host.frame(0.02f);
    engine::GameObject* panel = host.engine().scene().find(c.panel);
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->activeInHierarchy());
    engine::GameControls controls;
    auto escape = [&] {
        controls.escape();
        host.queueInput([&] { controls.apply(host, 1280, 720); });
        host.frame(0.02f);
    };
    escape();
    EXPECT_EQ(panel->activeInHierarchy(), c.opensIt) << "the first Escape";
    if (!c.opensIt) {
        ASSERT_TRUE(engine::ui::UiInput::pressShownButton(host.engine().scene(), "OnSet"));
        host.frame(0.02f);
        ASSERT_TRUE(panel->activeInHierarchy());
    }
    escape();
    EXPECT_FALSE(panel->activeInHierarchy()) << "Escape closes the open panel";
    escape();
    EXPECT_EQ(panel->activeInHierarchy(), c.opensIt) << "and the next one opens it again";
}

INSTANTIATE_TEST_SUITE_P(RealScenes, GameControlsEscape,
                         ::testing::Values(EscapeCase{"Main", "Canvas/Setting", true},
                                           EscapeCase{"Main1", "Canvas/Setting", true},
                                           EscapeCase{"Start", "Canvas/Settings", false}),
                         [](const ::testing::TestParamInfo<EscapeCase>& info) {
                             return std::string(info.param.scene);
                         });

}  // namespace
}  // namespace probe
