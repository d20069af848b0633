#pragma once
// Keeps its own object level with the player in x and y, at its own depth z.
#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

class MainCamerManager : public engine::Component {
public:
    engine::Ref<engine::Transform> PlayerTransform;

    static void describe(engine::Describe<MainCamerManager>& d);

protected:
    void update() override;
};
