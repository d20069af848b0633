#pragma once
// Level two ("Main1"): resets the shared progress for the level, shows the light level and the fragments
// still missing, opens the way to the ending at exactly eleven, and restarts the level after a fall.
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/render/light.h"
#include "engine/ui/widgets.h"

class MainOneManager : public engine::Component {
public:
    // Runes picked up in this level; the riddle chest opens its panel at exactly 3.
    static inline float FuWenSL = 0;

    engine::Ref<engine::GameObject> Setting;
    engine::Ref<engine::Slider> SoundC;
    engine::Ref<engine::GameObject> FuHao2G;
    engine::Ref<engine::Transform> FuHao2T;
    engine::Ref<engine::Label> FuHao2TT;
    engine::Ref<engine::Transform> Player;
    engine::Ref<engine::Label> LHT;
    engine::Ref<engine::GameObject> Load;
    engine::Ref<engine::Label> LoadT;
    engine::Ref<engine::GameObject> LoadBb;
    engine::Ref<engine::Light> Jam;
    engine::Ref<engine::GameObject> PlayerGB;
    engine::Ref<engine::GameObject> Failed;
    engine::Ref<engine::AudioSource> MainOneMusic;
    float timer = 0;  // seconds since the level (re)started or since the last counted fall

    void QuitMain();
    void Re();
    void Quit();
    void LoadOnClick();
    void LoadScene();

    static void describe(engine::Describe<MainOneManager>& d);

protected:
    void start() override;
    void update() override;

private:
    void UpdateA(float value);
    void OnFailed();
    void OnLoad();
};
