// Level two's manager, puzzles and scene, for what the scenarios cannot reach: statics set by hand,
// objects added at run time, positions compared exactly and the scene's own content.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "CS/FPSManager.h"
#include "CS/LSPCSManagr/LSP1.h"
#include "CS/MainManager.h"
#include "CS/MainOne/BaoXiangFuHao.h"
#include "CS/MainOne/ChestManager.h"
#include "CS/MainOne/FuWenManager.h"
#include "CS/MainOne/LanCeManager.h"
#include "CS/MainOne/PZBX.h"
#include "CS/MainOne/PooManager.h"
#include "CS/MainOne/key.h"
#include "CS/MainOneManager.h"
#include "engine/anim/animator.h"
#include "engine/app/game_controls.h"
#include "engine/core/class_info.h"
#include "engine/core/math.h"
#include "engine/core/services.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/player_controller.h"
#include "engine/ui/clipboard.h"
#include "engine/ui/ui_layout.h"
#include "flow_run.h"
#include "support/case_name.h"
#include "support/log_lines.h"

namespace {

using engine::Vector3;

// Launches level two for each test and runs one frame, so the scripts' starts are over before the
// test body begins. That start resets the static counters and flags, so a test must set them in
// its body; values written earlier would be lost.
struct LevelTwo : ::testing::Test {
    flow::Run run{"Main1"};

    void SetUp() override {
        ASSERT_TRUE(run.launched);
        run.frames(1);
    }
    engine::GameObject& player() { return run.object("Player"); }
    // Writes the position straight into the transform. Scripts that watch the distance every frame
    // react on the next frame, while a click handler called right away already sees the new place.
    void place(const Vector3& at) { player().transform().setPosition(at); }
    void placeAt(const std::string& path, const Vector3& offset = Vector3(0.0f)) {
        place(run.object(path).transform().position() + offset);
    }
    Vector3 positionOf(const std::string& path) { return run.object(path).transform().position(); }
    // Counts over the animator's whole history, so a result includes triggers fired earlier in the
    // same test.
    static long triggers(const engine::Animator& animator, const std::string& name) {
        const auto& history = animator.triggerHistory();
        return std::count(history.begin(), history.end(), name);
    }
};

// Uses its own run instead of the LevelTwo fixture because the statics have to be written between
// the launch and the first frame, and the fixture's SetUp has already run that frame.
TEST(LevelTwoStart, ResetsTheLevelsProgressAndCapsTheFrameRate) {
    flow::Run run{"Main1"};
    ASSERT_TRUE(run.launched);
    // Each value that must be reset differs from its starting value, for example 20 against 3, so
    // the checks cannot pass unless the start really wrote it.
    MainManager::LH = 20;
    MainManager::levelLSP = 7;
    MainOneManager::FuWenSL = 2;
    ChestManager::PassWordTure = true;
    key::ToFPass = true;
    PooManager::DownHow = 4;
    FPSManager::FPS = 120;
    run.frames(1);
    EXPECT_EQ(MainManager::LH, 3.0f);
    EXPECT_EQ(MainManager::levelLSP, 1.0f);
    EXPECT_EQ(MainOneManager::FuWenSL, 0.0f);
    EXPECT_FALSE(ChestManager::PassWordTure);
    EXPECT_FALSE(key::ToFPass);
    EXPECT_EQ(PooManager::DownHow, 4.0f);  // the tally survives every start
    EXPECT_EQ(engine::Application::targetFrameRate(), 120);
}

TEST_F(LevelTwo, AnAwardThatJumpsPastElevenLeavesTheGateLockedForGood) {
    MainManager::LH = 12;
    // The count starts at 1, so 10 stands for nine units gathered and the marker reads 9/10. The
    // riddle then adds 2, going from 10 to 12 without ever being 11, and the marker and the locked
    // panel stay as they were.
    MainManager::levelLSP = 10;
    MainOneManager::FuWenSL = 3;
    placeAt("RiddleChest");
    run.frames(2);
    EXPECT_EQ(run.component<engine::Label>("Canvas/Hud/GateMarker/Text").text, "还需9/10片");
    run.component<engine::InputField>("Canvas/RiddlePanel/Answer").text = "雪";
    run.component<engine::Button>("Canvas/RiddlePanel/Submit").click();
    EXPECT_EQ(MainManager::levelLSP, 12.0f);

    placeAt("Gate");
    run.frames(2);
    EXPECT_EQ(run.component<engine::Label>("Canvas/Hud/GateMarker/Text").text, "还需9/10片");
    EXPECT_EQ(run.component<engine::Label>("Canvas/Hud/GatePanel/Text").text, "未解锁");
    EXPECT_EQ(run.component<engine::Label>("Canvas/Hud/LightLevel").text, "Light:14");
    // Pressing the load button at the locked gate must not change the scene, even after frames in
    // which a requested load could take place.
    run.component<engine::Button>("Canvas/Hud/GatePanel/LoadButton").click();
    run.frames(3);
    EXPECT_EQ(run.sceneName(), "Main1");
}

// Requests made every frame pile up, one call per frame, none cancelling another.
TEST_F(LevelTwo, CallsRequestedEveryFramePileUp) {
    auto pending = [&] { return run.host.engine().scheduler().pending(); };
    placeAt("Lock");
    run.frames(1);
    run.component<key>("KeyManager").OnClickKeyButtonUI();  // the lock opens: ShowChest on every frame
    run.frames(1);
    // The baseline is taken after the lock has opened, so calls already waiting do not matter and
    // only the growth is compared.
    const size_t opened = pending();
    run.frames(10);
    // The exact sum also needs that none of the waiting calls comes due within these ten frames, a
    // sixth of a second.
    EXPECT_EQ(pending(), opened + 10);

    place({0.0f, 5.0f, 0.0f});  // fallen: one more OnFailed on every frame below the fall height
    run.frames(1);
    const size_t fallen = pending();
    run.frames(10);
    // Ten ShowChest and ten OnFailed requests: leaving the lock does not stop the first kind, so
    // both grow together.
    EXPECT_EQ(pending(), fallen + 20);
}

TEST_F(LevelTwo, TwoFragmentsCollectedInOneFrameEachCount) {
    const Vector3 first = positionOf("Fragments/Fragment1");
    engine::GameObject& twin = run.scene().createObject("Twin");
    // The twin lies 0.3 from the first fragment, and the player later stands halfway, 0.15 from
    // each, so both are in reach in the same frame.
    twin.transform().setPosition(first + Vector3(0.3f, 0.0f, 0.0f));
    auto& marker = twin.addComponent<LSP1>();
    // An object made at run time gets no references from the scene file, so the marker's links are
    // set by hand before its first frame.
    marker.Player = &player().transform();
    marker.MeT = &twin.transform();
    marker.MeG = &twin;
    run.frames(1);  // the new marker starts while the player is still away
    ASSERT_EQ(MainManager::LH, 3.0f);

    place(first + Vector3(0.15f, 0.0f, 0.0f));
    run.frames(1);
    EXPECT_EQ(MainManager::LH, 5.0f);
    EXPECT_EQ(MainManager::levelLSP, 3.0f);
    // One line for each total shows that the pick-ups ran one after the other, 3 to 4 and then 4
    // to 5, instead of both adding to the same old value.
    EXPECT_EQ(testlog::count("Light:4"), 1u);
    EXPECT_EQ(testlog::count("Light:5"), 1u);
    EXPECT_EQ(run.find("Fragments/Fragment1"), nullptr);
    // Looked up by path because the pick-up removes the object from the scene; the twin and marker
    // references must not be used after that frame.
    EXPECT_EQ(run.find("Twin"), nullptr);
}

TEST_F(LevelTwo, RunesCountOnceAndTheirPicturesOutliveThem) {
    placeAt("Runes/Rune1");
    // Five frames on the same spot give a repeated count the chance to show; one rune must still
    // add just 1.
    run.frames(5);
    EXPECT_EQ(MainOneManager::FuWenSL, 1.0f);
    EXPECT_EQ(testlog::count("符文加一，当前符文数量为1"), 1u);
    EXPECT_EQ(run.find("Runes/Rune1"), nullptr);
    EXPECT_TRUE(run.object("Canvas/Runes/Rune1").activeInHierarchy());
    EXPECT_FALSE(run.object("Canvas/Runes/Rune2").activeInHierarchy());
}

TEST_F(LevelTwo, OnlyExactlyThreeRunesOpenTheRiddlePanel) {
    placeAt("RiddleChest");
    engine::GameObject& panel = run.object("Canvas/RiddlePanel");
    // 2.5 rules out rounding and 4 rules out an at-least test. The value 3 comes last, so every
    // closed result is read before the panel has opened.
    for (const float runes : {0.0f, 2.0f, 2.5f, 4.0f, 3.0f}) {
        MainOneManager::FuWenSL = runes;
        run.frames(1);
        EXPECT_EQ(panel.activeSelf(), runes == 3.0f) << runes << " runes";
    }
}

TEST_F(LevelTwo, RevealingBeforeThePickUpShowsTheReadableVoucherAndLeavesTheDarkOneLying) {
    placeAt("Candle", {0.5f, 0.0f, 0.0f});
    // No frame runs between the move and this call, so the reveal has to work from the player's
    // position at the moment of the click.
    run.component<PZBX>("LetterChestManager").OnClickHS();
    EXPECT_TRUE(run.object("Canvas/VoucherReadable").activeSelf());
    EXPECT_FALSE(run.object("Canvas/VoucherDark").activeSelf());

    placeAt("Voucher");
    run.frames(3);
    EXPECT_EQ(run.component<PZBX>("LetterChestManager").a, 0.0f);
    EXPECT_TRUE(run.object("Voucher").activeSelf());
    EXPECT_FALSE(run.object("Canvas/VoucherDark").activeSelf());
    EXPECT_EQ(run.component<engine::Label>("Canvas/PlayerGet").text, "");
}

TEST_F(LevelTwo, EachChestFiresOpenOnItsAnimator) {
    placeAt("CodeChest");
    run.frames(1);
    // The digits are pressed in the order of the code 8152, the one the note in the scene shows.
    for (const char* digit : {"8", "1", "5", "2"})
        run.component<engine::Button>(std::string("Canvas/Keypad/Key") + digit).click();
    run.component<engine::Button>("Canvas/Keypad/Confirm").click();
    run.component<engine::Button>("Canvas/Keypad/Confirm").click();  // a second confirm opens it again
    EXPECT_EQ(triggers(run.component<engine::Animator>("CodeChest/Lid"), "open"), 2);

    placeAt("LetterChest");
    run.frames(1);
    for (const char* letter : {"O", "W", "L", "I", "U", "X"})
        run.component<engine::Button>(std::string("Canvas/LetterPanel/") + letter).click();
    // The letter chest needs no confirm press. Several frames pass so that an opening repeated on
    // each frame would show up as more than one trigger.
    run.frames(5);
    EXPECT_EQ(triggers(run.component<engine::Animator>("LetterChest/Lid"), "open"), 1);

    // Set before the player reaches the chest and a frame runs, because the riddle panel opens
    // only with exactly three runes.
    MainOneManager::FuWenSL = 3;
    placeAt("RiddleChest");
    run.frames(1);
    run.component<engine::InputField>("Canvas/RiddlePanel/Answer").text = "雪";
    run.component<engine::Button>("Canvas/RiddlePanel/Submit").click();
    run.frames(5);
    EXPECT_EQ(triggers(run.component<engine::Animator>("RiddleChest/Lid"), "open"), 1);
    // The start's 1, plus 1 from the letter chest and 2 from the riddle chest; the code chest adds
    // nothing, even when confirmed twice.
    EXPECT_EQ(MainManager::levelLSP, 4.0f);
}

TEST_F(LevelTwo, ThePlatformCoversItsStepEachFrameAndLandsExactlyOnTheStation) {
    // Changed after SetUp, whose first frame still ran at 1/60 second. With 0.1 the platform moves
    // 0.2 a frame, which makes the frame count easy to predict.
    run.dt = 0.1f;
    ChestManager::PassWordTure = true;
    auto& launcher = run.component<LanCeManager>("Launcher");
    engine::Transform& platform = run.object("Platform").transform();
    const Vector3 target = positionOf("Station2");
    // The expected 50 frames below depend on this exact distance: 10 units at 0.2 a frame.
    ASSERT_EQ(engine::distance(platform.position(), target), 10.0f);
    launcher.OnClick();
    ASSERT_EQ(launcher.A, 2.0f);

    const float step = 2 * run.dt;
    int frames = 0;
    while (platform.position() != target && frames < 100) {
        const Vector3 before = platform.position();
        const Vector3 rest = target - before;
        // Predicts before the frame whether the rest of the way fits into one step. Squared
        // lengths avoid a square root, whose rounding could tip the result at the boundary.
        const bool lands = glm::dot(rest, rest) <= step * step;
        run.frames(1);
        ++frames;
        if (lands) {
            EXPECT_EQ(platform.position(), target) << "frame " << frames;
        } else {
            EXPECT_NEAR(engine::distance(before, platform.position()), step, 1e-5f) << "frame " << frames;
            EXPECT_NE(platform.position(), target) << "frame " << frames;
        }
    }
    EXPECT_EQ(frames, 50);
    // Further frames must neither carry the platform past the station nor make it drift.
    run.frames(10);
    EXPECT_EQ(platform.position(), target);
    EXPECT_EQ(launcher.A, 2.0f);
}

TEST_F(LevelTwo, StationsCloserThanFourCanLeaveAPressWithoutEffect) {
    ChestManager::PassWordTure = true;
    auto& launcher = run.component<LanCeManager>("Launcher");
    const Vector3 first = positionOf("Station1");
    run.object("Station2").transform().setPosition(first + Vector3(3.0f, 0.0f, 0.0f));
    // Halfway between stations 3 apart the platform is 1.5 from both, and the press changes
    // nothing. Put back on Station1 it is 0 from one and 3 from the other, and the same press
    // works.
    run.object("Platform").transform().setPosition(first + Vector3(1.5f, 0.0f, 0.0f));
    launcher.OnClick();
    EXPECT_EQ(launcher.A, 0.0f);
    run.object("Platform").transform().setPosition(first);
    launcher.OnClick();
    EXPECT_EQ(launcher.A, 2.0f);
}

// The scene's own content that other checks and the player rely on.
TEST_F(LevelTwo, SceneHoldsTheUnitsAndPiecesTheLevelNeeds) {
    auto count = [&](const char* name) { return run.scene().componentsOfClass(name).size(); };
    // Together the ten units raise the count from its starting 1 to exactly 11, so one unit more
    // or less in the scene would change whether the gate can open.
    EXPECT_EQ(count("LSP1"), 7u);  // with the letter chest's 1 and the riddle chest's 2: ten units
    EXPECT_EQ(count("FuWenManager"), 3u);
    for (const char* one : {"MainOneManager", "PZBX", "BaoXiangFuHao", "ChestManager", "key", "LanCeManager",
                            "PooManager", "TalkManager", "FPSCounter", "PlayerController"})
        EXPECT_EQ(count(one), 1u) << one;

    const auto& chest = run.component<ChestManager>("ChestManager");
    ASSERT_EQ(chest.numberButtons.size(), 10u);
    // The position in the list has to match the digit, so a swapped pair fails here even though
    // ten buttons are still present.
    for (size_t i = 0; i < 10; ++i) {
        const engine::GameObject& keyObject = chest.numberButtons[i]->gameObject();
        EXPECT_EQ(keyObject.name(), "Key" + std::to_string(i));
        EXPECT_EQ(run.component<engine::Label>(keyObject.path() + "/Text").text, std::to_string(i));
    }
    EXPECT_EQ(chest.confirmButton->gameObject().name(), "Confirm");
    EXPECT_EQ(chest.clearButton->gameObject().name(), "Clear");

    // The clues: the note shows the code, the readable voucher the word's letters in order.
    EXPECT_NE(run.component<engine::Label>("Canvas/NoteButton").text.find("8152"), std::string::npos);
    std::string letters;
    // The text is read byte by byte. This works with Chinese text around the letters because every
    // byte of a multi-byte UTF-8 character lies outside A to Z.
    for (char c : run.component<engine::Label>("Canvas/VoucherReadable").text)
        if (c >= 'A' && c <= 'Z') letters += c;
    EXPECT_EQ(letters, "OWLIUX");
    EXPECT_FALSE(run.component<engine::Label>("Canvas/RiddlePanel/Riddle").text.empty());

    // The reveal button sits on the dark voucher, the submit button on the riddle panel.
    EXPECT_EQ(run.object("Canvas/VoucherDark/Reveal").transform().parent(),
              &run.object("Canvas/VoucherDark").transform());
    EXPECT_EQ(run.object("Canvas/RiddlePanel/Submit").transform().parent(),
              &run.object("Canvas/RiddlePanel").transform());
}

TEST_F(LevelTwo, EveryDistanceToThePlayerIsMeasuredFromTheOnePlayer) {
    const std::set<std::string> playerFields = {"Player", "player", "playerTransform", "playertransform",
                                                "PlayerGB"};
    int references = 0;
    for (const auto& object : run.scene().objects())
        for (const auto& c : object->components())
            for (const engine::FieldInfo& field : c->classInfo().fields) {
                // Goes by field name across every component's class information and skips fields
                // that hold no object reference.
                if (!playerFields.contains(field.name) || !field.target) continue;
                const engine::Object* target = field.target(*c, 0);
                ASSERT_NE(target, nullptr) << c->className() << "." << field.name;
                const auto* asObject = dynamic_cast<const engine::GameObject*>(target);
                const auto* asComponent = dynamic_cast<const engine::Component*>(target);
                // A field may refer to the player object itself or to one of its components; a
                // component is traced back to its owner so that both kinds compare with the same
                // object.
                const engine::GameObject* referenced = asObject ? asObject : &asComponent->gameObject();
                EXPECT_EQ(referenced, &player()) << c->className() << "." << field.name;
                ++references;
            }
    // The lower bound keeps the test from passing emptily if fields are renamed and the name set
    // no longer matches them.
    EXPECT_GE(references, 18);
    EXPECT_EQ(run.scene().findObjectsOfType<engine::PlayerController>().front()->gameObject().name(),
              "Player");
}

TEST_F(LevelTwo, TheGroundLiesAboveTheFallHeight) {
    // The player's centre stands 0.85 above the ground; every interaction point is at standing height.
    const float standing = positionOf("Player").y;
    EXPECT_GT(standing - 0.85f, 8.0f);
    for (const char* point :
         {"Gate", "Key", "Lock", "PasswordPaper", "CodeChest", "LetterChest", "Voucher", "Candle",
          "RiddleChest", "Station1", "Station2", "Platform", "PooSpot", "Fragments/Fragment1",
          "Fragments/Fragment4", "Cart/LSP0", "Cart/LSPB", "Runes/Rune2"})
        EXPECT_EQ(positionOf(point).y, standing) << point;

    // The islands and the platform's slab are solid, their tops where the player's feet stand.
    const float feet = standing - 0.85f;
    for (const char* ground : {"Level/MainIsland", "Level/CartTrack", "Level/FarIsland", "Platform"}) {
        engine::GameObject& object = run.object(ground);
        const auto* box = object.getComponent<engine::BoxCollider>();
        ASSERT_NE(box, nullptr) << ground;
        // Local centre plus half the height, scaled and added to the object's height: with centre
        // 0, size 1 and scale 2 the top lies 1 above the position. This holds for a box that is
        // not tilted.
        const float top = object.transform().position().y +
                          (box->center.y + box->size.y / 2) * object.transform().lossyScale().y;
        EXPECT_NEAR(top, feet, 1e-5f) << ground;
    }
}

// Where there is no Chinese input method a player copies the riddle's answer from anywhere and pastes it:
// a click on the answer field, Ctrl+V, a click on the submit button, each through the game's controls as
// the window hands them over. What comes along with a copied word (its line end, the spaces around it)
// does not make the answer wrong.
struct CopiedText final : engine::ui::Clipboard {
    // Tests write this directly, so the result of a paste does not depend on the machine's own
    // clipboard.
    std::string copied;
    std::string text() const override { return copied; }
};

// One paste case: the name labels the generated test, copied goes into the clipboard, and pasted
// is what the answer field must then hold.
struct Paste {
    const char* name;
    const char* copied;
    const char* pasted;
};

class RiddleControls : public LevelTwo {
protected:
    static constexpr int kWidth = 1280, kHeight = 720;

    void SetUp() override {
        // The base setup comes first because the level's start sets the rune count back to 0; the
        // 3 would be lost otherwise.
        LevelTwo::SetUp();
        MainOneManager::FuWenSL = 3;
        placeAt("RiddleChest");
        run.frames(1);
        ASSERT_TRUE(run.object("Canvas/RiddlePanel").activeSelf());
        controls.setClipboard(&clipboard);
    }
    void frame() {
        // The input is queued and the frame follows at once, so the events reach the game inside a
        // frame, and the captured fixture is still alive when the lambda runs.
        run.host.queueInput([this] { controls.apply(run.host, kWidth, kHeight); });
        run.frames(1);
    }
    void click(const std::string& path) {
        // The layout is built anew for each click, since panels open and close between clicks and
        // an older layout would not show that.
        const auto layout = engine::ui::UiLayout::of(run.scene(), kWidth, kHeight);
        for (const engine::ui::UiElement& e : layout.elements())
            if (e.object->path() == path) {
                // A rectangle from (100, 200) to (300, 260) is clicked at (200, 230). Press and
                // release both go into the same frame.
                const engine::Vector2 centre = (e.rect.min + e.rect.max) * 0.5f;
                controls.pointerDown(0, centre);
                controls.pointerUp(0, centre);
                frame();
                // Leaves the loop after the frame, because the layout describes the scene as it
                // was before the click.
                return;
            }
        ADD_FAILURE() << path << " is not laid out";
    }
    void pressCtrlV() {
        controls.key(engine::ui::UiKey::Paste);
        frame();
    }
    engine::InputField& answer() { return run.component<engine::InputField>("Canvas/RiddlePanel/Answer"); }

    // Declared before the controls, which receive its address, so it is destroyed after them.
    CopiedText clipboard;
    engine::GameControls controls;
};

// Adds the parameter to the shared fixture through the interface class, which leaves
// RiddleControls usable for plain TEST_F tests as well.
class RiddlePaste : public RiddleControls, public ::testing::WithParamInterface<Paste> {};

TEST_P(RiddlePaste, TheAnswerPastedWithCtrlVOpensTheChest) {
    clipboard.copied = GetParam().copied;
    const float gathered = MainManager::levelLSP;
    click("Canvas/RiddlePanel/Answer");
    pressCtrlV();
    // Checked before submitting: the surrounding white space is already gone from the field, not
    // merely ignored when the answer is compared.
    EXPECT_EQ(answer().text, GetParam().pasted);
    click("Canvas/RiddlePanel/Submit");
    run.frames(5);
    EXPECT_TRUE(run.logged("答案正确"));
    EXPECT_EQ(MainManager::levelLSP, gathered + 2.0f);
    EXPECT_EQ(triggers(run.component<engine::Animator>("RiddleChest/Lid"), "open"), 1);
}

// The ideographic space U+3000 has its own case because it takes three bytes in UTF-8, so trimming
// single ASCII characters would leave it in place.
INSTANTIATE_TEST_SUITE_P(Copied, RiddlePaste,
                         ::testing::Values(Paste{"the word", "雪", "雪"},
                                           Paste{"with its line end", "雪\n", "雪"},
                                           Paste{"with spaces around", " 雪\t ", "雪"},
                                           Paste{"with ideographic spaces", "\u3000雪\u3000", "雪"}),
                         [](const auto& info) { return testnames::caseName(info.param.name); });

TEST_F(RiddleControls, CtrlVTypesOnlyIntoAChosenFieldAndOnlyWhatWasCopied) {
    clipboard.copied = "雪";
    pressCtrlV();  // the field was never clicked
    EXPECT_EQ(answer().text, "");

    clipboard.copied = "";
    click("Canvas/RiddlePanel/Answer");
    pressCtrlV();
    EXPECT_EQ(answer().text, "");
    // Pasting nothing must not drop the focus; the two presses below rely on it, as no further
    // click is made.
    EXPECT_EQ(controls.ui().focused(), &answer()) << "still typing into the field";
    clipboard.copied = "雪";
    pressCtrlV();
    pressCtrlV();
    // The second paste is added after the first instead of replacing it.
    EXPECT_EQ(answer().text, "雪雪") << "each press pastes once";
}

}  // namespace
