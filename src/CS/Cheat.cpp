/*
 * Compares the field's text with two fixed codes every frame, so a code acts as soon as its last
 * character is typed, without a button press.
 */
#include "CS/Cheat.h"

#include "engine/core/services.h"

namespace {
// Whole text, case-sensitive, untrimmed.
constexpr const char* kWarpFinal = "QuillboxWarpFinal";
constexpr const char* kWarpSection2 = "QuillboxWarpSection2";
}  // namespace

void Cheat::update() {
    const std::string& text = CheatInput->text;
    if (text == kWarpFinal) engine::SceneManager::loadScene("End");
    if (text == kWarpSection2) engine::SceneManager::loadScene("Main1");
}

// Answers to the ending code only; the section code is handled in update.
void Cheat::OnClickCheat() {
    if (CheatInput->text == kWarpFinal) engine::SceneManager::loadScene("End");
}

void Cheat::describe(engine::Describe<Cheat>& d) {
    d.field("CheatInput", &Cheat::CheatInput);
    d.handler("OnClickCheat", &Cheat::OnClickCheat);
}
