/*
 * Fills aud at start from its own object, replacing any earlier value.
 */
#include "CS/End/Music.h"

#include "engine/core/game_object.h"

void Music::start() {
    aud = engine::Ref<engine::AudioSource>(gameObject().getComponent<engine::AudioSource>());
}

void Music::describe(engine::Describe<Music>& d) {
    d.field("aud", &Music::aud);
}
