/*
 * Records triggers by name and tweens the object's local transform through the keys of the clip a
 * trigger starts. setTrigger picks the clip and rewinds the clock; each update then advances the
 * clock by the frame's delta time, blends the two keys around it and writes the pose. The codec at
 * the end reads clips from scene data and rejects keys out of time order, which the search in
 * update relies on.
 */
#include "engine/anim/animator.h"

#include <algorithm>

#include "engine/core/services.h"
#include "engine/core/transform.h"

namespace engine {

const AnimationClip* Animator::clipFor(const std::string& trigger) const {
    auto clip = std::find_if(clips.begin(), clips.end(),
                             [&](const AnimationClip& c) { return c.trigger == trigger; });
    return clip == clips.end() ? nullptr : &*clip;
}

void Animator::setTrigger(const std::string& name) {
    m_history.push_back(name);
    const AnimationClip* clip = clipFor(name);
    // A trigger with nothing to play leaves a clip that is already running undisturbed.
    if (!clip || clip->keys.empty()) return;
    m_playing = name;
    m_clipTime = 0.0f;
}

void Animator::update() {
    if (m_playing.empty()) return;
    const AnimationClip* clip = clipFor(m_playing);
    if (!clip) return;
    m_clipTime += Time::deltaTime();
    const auto& keys = clip->keys;
    // Stands when no key is ahead of the clock, so an overshooting frame still lands exactly on
    // the last key.
    AnimationKey pose = keys.back();
    for (size_t i = 1; i < keys.size(); ++i) {
        if (m_clipTime < keys[i].time) {
            const AnimationKey& a = keys[i - 1];
            const AnimationKey& b = keys[i];
            const float span = b.time - a.time;
            // With keys at 1 and 3 and the clock at 1.5, t is 0.25. Keys sharing a time have no
            // span to divide by.
            const float t = span > 0.0f ? std::clamp((m_clipTime - a.time) / span, 0.0f, 1.0f) : 1.0f;
            pose.position = glm::mix(a.position, b.position, t);
            pose.rotation = glm::mix(a.rotation, b.rotation, t);
            pose.scale = glm::mix(a.scale, b.scale, t);
            break;
        }
    }
    if (m_clipTime < keys.front().time) pose = keys.front();
    transform().setLocalPosition(pose.position);
    transform().setLocalEulerAngles(pose.rotation);
    transform().setLocalScale(pose.scale);
    if (m_clipTime >= keys.back().time) m_playing.clear();  // holds the last pose
}

void FieldCodec<AnimationClip>::read(AnimationClip& clip, const FieldSource& src) {
    if (!src.isObject()) src.fail("expected {\"trigger\", \"keys\"}");
    FieldCodec<std::string>::read(clip.trigger, *src.member("trigger"));
    auto keys = src.member("keys");
    if (!keys->isArray() || keys->size() == 0) keys->fail("expected a non-empty array of keys");
    clip.keys.clear();
    for (size_t i = 0; i < keys->size(); ++i) {
        auto key = keys->at(i);
        // Parts a key omits take the defaults, not the previous key's values: without "scale" it
        // tweens back to 1.
        AnimationKey k;
        FieldCodec<float>::read(k.time, *key->member("time"));
        if (key->has("position")) FieldCodec<Vector3>::read(k.position, *key->member("position"));
        if (key->has("rotation")) FieldCodec<Vector3>::read(k.rotation, *key->member("rotation"));
        if (key->has("scale")) FieldCodec<Vector3>::read(k.scale, *key->member("scale"));
        // Equal times pass, which allows a sudden jump between two poses.
        if (!clip.keys.empty() && k.time < clip.keys.back().time) key->fail("keys must be in time order");
        clip.keys.push_back(k);
    }
}

void Animator::describe(Describe<Animator>& d) {
    d.field("clips", &Animator::clips);
}

}  // namespace engine
