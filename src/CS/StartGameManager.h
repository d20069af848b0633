#pragma once
// The title's start menu: settings panel and the music volume shared by every scene.
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/ui/widgets.h"

class StartGameManager : public engine::Component {
public:
    // Music volume 0..1, shared by the title's and both levels' sliders; lives for the process.
    static inline float sound = 1;

    engine::Ref<engine::GameObject> Set;
    engine::Ref<engine::Slider> SoundSlider;
    engine::Ref<engine::AudioSource> StartMusic;

    void OnSet();
    void OnSetQuit();
    void OnGameQuit();

    static void describe(engine::Describe<StartGameManager>& d);

protected:
    void start() override;

private:
    void UpdateA(float value);
    // UpdateA is private; the slider reaches it through this entry, which start() adds to it.
    static const engine::MethodInfo kUpdateA;
};
