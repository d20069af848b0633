#include "CS/MainOne/BaoXiangFuHao.h"

#include "CS/MainManager.h"
#include "CS/MainOneManager.h"
#include "engine/core/log.h"
#include "engine/core/math.h"

void BaoXiangFuHao::start() {
    MiYuUI->setActive(false);
}

void BaoXiangFuHao::update() {
    Forx();
}

void BaoXiangFuHao::Forx() {
    // Exactly three runes: two or four keep the panel shut.
    const float d =
        engine::distance(player->transform().position(), BaoXiangGameObject->transform().position());
    MiYuUI->setActive(d < 0.5f && MainOneManager::FuWenSL == 3 && !a);
}

void BaoXiangFuHao::OnClick() {
    // Does not ask whether the riddle is solved: the submit button sits on the panel, hidden once it is.
    if (InputField->text != "雪") return;
    engine::Log::info("答案正确");
    Chest->setTrigger("open");
    a = true;
    MiYuUI->setActive(false);
    PlayerGet->text = "获得光之碎片*2";
    MainManager::LH += 2;
    MainManager::levelLSP += 2;
    invoke("ZhiXin", 5);
}

void BaoXiangFuHao::ZhiXin() {
    PlayerGet->text.clear();
}

void BaoXiangFuHao::describe(engine::Describe<BaoXiangFuHao>& d) {
    d.field("player", &BaoXiangFuHao::player);
    d.field("BaoXiangGameObject", &BaoXiangFuHao::BaoXiangGameObject);
    d.field("MiYuUI", &BaoXiangFuHao::MiYuUI);
    d.field("InputField", &BaoXiangFuHao::InputField);
    d.field("PlayerGet", &BaoXiangFuHao::PlayerGet);
    d.field("Chest", &BaoXiangFuHao::Chest);
    d.field("a", &BaoXiangFuHao::a);
    d.handler("OnClick", &BaoXiangFuHao::OnClick);
    d.delayed("ZhiXin", &BaoXiangFuHao::ZhiXin);
}
