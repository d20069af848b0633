#pragma once
// The mystery item of level two, earned by six counted falls. The fall tally and the item live for the
// whole process, so a handed-over item shows again in every later load of the level.
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

class PooManager : public engine::Component {
public:
    static inline bool ToFGetPoo = false;  // earned; only ever set to true
    static inline float DownHow = 0;       // falls counted by the level manager
    static inline float a = 0;             // times the item has been handed over

    engine::Ref<engine::GameObject> Player;
    engine::Ref<engine::GameObject> PooGetGameObject;
    engine::Ref<engine::GameObject> TsWenGameObject;
    engine::Ref<engine::GameObject> Poo;
    engine::Ref<engine::Label> TsWenTMP;
    engine::Ref<engine::Label> PlayerGet;

    static void describe(engine::Describe<PooManager>& d);

protected:
    void start() override;
    void update() override;

private:
    float distanceToSpot() const;
    void pp();
    void pp1();
    void pp2();
};
