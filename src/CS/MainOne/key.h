#pragma once
// The key, the lock and the paper note of level two. Taking the key puts a key button on the screen;
// pressing it at the lock opens the lock and reveals the seven stages of the cart ride, one per second.
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/ui/widgets.h"

class key : public engine::Component {
public:
    // The key has been used at its lock; the number-code chest shows 7 s after this turns true.
    static inline bool ToFPass = false;

    engine::Ref<engine::Transform> player;
    engine::Ref<engine::Transform> KeyTsT;
    engine::Ref<engine::Label> KeyTsTe;
    engine::Ref<engine::GameObject> KeyTsG;
    engine::Ref<engine::Transform> KeyT;
    engine::Ref<engine::GameObject> KeyG;
    engine::Ref<engine::GameObject> TakeKeyButton;
    engine::Ref<engine::Label> TakeKeyButtonText;
    engine::Ref<engine::GameObject> KeyButtonUI;
    bool ToFOnclik = false;
    engine::Ref<engine::Label> PlayerGet;
    engine::Ref<engine::GameObject> Car1;
    engine::Ref<engine::GameObject> Car2;
    engine::Ref<engine::GameObject> Car3;
    engine::Ref<engine::GameObject> Car4;
    engine::Ref<engine::GameObject> Car5;
    engine::Ref<engine::GameObject> Car6;
    engine::Ref<engine::GameObject> Car7;
    engine::Ref<engine::GameObject> LSP0;
    engine::Ref<engine::GameObject> LSPB;
    engine::Ref<engine::GameObject> PassWordP;
    bool ToFPOnlick = false;
    engine::Ref<engine::GameObject> PassWordButtonUI;
    engine::Ref<engine::GameObject> takezz;

    void OnClickTakeKeyButton();
    void OnClickKeyButtonUI();
    void OnClickZZButton();

    static void describe(engine::Describe<key>& d);

protected:
    void start() override;
    void update() override;

private:
    void PP();
    void PPP();
    void zz();
    void CarSet();
    void CarT();
    void Car1Tr();
    void Car2Tr();
    void Car3Tr();
    void Car4Tr();
    void Car5Tr();
    void Car6Tr();
    void Car7Tr();
    void PlayerGet11();
    void PlayerGet12();
    void PlayerGet22();
};
