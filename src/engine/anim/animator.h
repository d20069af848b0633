#pragma once
// Animator: fires triggers by name. Each trigger may start a clip: a transform tween of the object
// (position/rotation/scale keys over time) declared in the scene file. Triggers without a clip are only
// recorded; the history is what tests observe.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/math.h"

namespace engine {

struct AnimationKey {
    float time = 0.0f;
    Vector3 position{0.0f};
    Vector3 rotation{0.0f};  // Euler degrees
    Vector3 scale{1.0f};
};

struct AnimationClip {
    std::string trigger;  // the trigger that starts it
    std::vector<AnimationKey> keys;
};

class Animator : public Component {
public:
    std::vector<AnimationClip> clips;

    void setTrigger(const std::string& name);
    const std::vector<std::string>& triggerHistory() const { return m_history; }
    const std::string& playingClip() const { return m_playing; }
    static void describe(Describe<Animator>& d);

protected:
    void update() override;

private:
    // The first clip started by `trigger`, or null.
    const AnimationClip* clipFor(const std::string& trigger) const;

    std::vector<std::string> m_history;
    std::string m_playing;
    float m_clipTime = 0.0f;
};

template <>
struct FieldCodec<AnimationClip> {
    static void read(AnimationClip& clip, const FieldSource& src);
    static std::string print(const AnimationClip& clip) { return clip.trigger; }
};

}  // namespace engine
