#pragma once
// The letter chest and its clue: a dark voucher picked up in the level and made readable at the candle.
// The chest opens at the first frame its typed text reads "OWLIUX" and gives one light fragment.
#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

class PZBX : public engine::Component {
public:
    engine::Ref<engine::GameObject> Me;
    engine::Ref<engine::GameObject> Player;
    engine::Ref<engine::GameObject> PZUI;
    bool ToF = false;
    engine::Ref<engine::Label> PZtext;
    engine::Ref<engine::Animator> Chest;
    bool aa = false;
    engine::Ref<engine::GameObject> PZTPHeise;
    engine::Ref<engine::GameObject> PZTPUIHeise;
    engine::Ref<engine::GameObject> PZTPUIZC;
    engine::Ref<engine::GameObject> LaZhu;
    engine::Ref<engine::Label> PlayerGet;
    bool pzsfkdj = false;
    float a = 0;  // times the voucher has been picked up

    void OnClickL();
    void OnClickU();
    void OnClickX();
    void OnClickI();
    void onClickO();
    void onClickW();
    void clear();
    void OnClickHS();

    static void describe(engine::Describe<PZBX>& d);

protected:
    void start() override;
    void update() override;

private:
    void Start1();
    void Forx();
    void Forx1();
    void append(const char* letter);
    void abc();
    void pp();
};
