#pragma once
// Level one: the timed tutorial, the light level, the gate at the tree trunk and the in-level settings.
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/render/light.h"
#include "engine/ui/widgets.h"

class MainManager : public engine::Component {
public:
    // Light level and gate count, shared by both levels and every fragment; they outlive the scenes.
    static inline float LH = 2;
    static inline float levelLSP = 0;

    engine::Ref<engine::GameObject> Setting;
    engine::Ref<engine::Slider> SoundC;
    engine::Ref<engine::Label> PlayerTs;
    engine::Ref<engine::GameObject> PlayerTsG;
    engine::Ref<engine::GameObject> FuHao1G;
    engine::Ref<engine::Transform> FuHao1T;
    engine::Ref<engine::Label> FuHao1TT;
    engine::Ref<engine::Transform> Player;
    engine::Ref<engine::Label> LHT;
    engine::Ref<engine::GameObject> Load;
    engine::Ref<engine::Label> LoadT;
    engine::Ref<engine::GameObject> LoadBb;
    engine::Ref<engine::Light> Jam;
    engine::Ref<engine::AudioSource> MainMusic;

    void QuitMain();
    void Re();
    void Quit();
    void LoadScene();

    static void describe(engine::Describe<MainManager>& d);

protected:
    void start() override;
    void update() override;

private:
    void PlayerTs1();
    void PlayerTs2();
    void PlayerTs3();
    void PlayerTs4();
    void PlayerTs5();
    void OnLoad();
    void UpdateA(float value);
    // UpdateA is private; the slider reaches it through this entry, which start() adds to it.
    static const engine::MethodInfo kUpdateA;
};
