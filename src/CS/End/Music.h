#pragma once
// Caches the audio source of its own object; nothing reads it.
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/ref.h"

class Music : public engine::Component {
public:
    engine::Ref<engine::AudioSource> aud;

    static void describe(engine::Describe<Music>& d);

protected:
    void start() override;
};
