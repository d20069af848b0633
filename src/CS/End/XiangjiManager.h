#pragma once
// The ending camera: orbits its target while it climbs to height 80, then changes the sky and shows the
// final panel, whose button returns to the title.
#include <string>

#include "engine/core/component.h"
#include "engine/core/describe.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

class XiangjiManager : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    float rotationSpeed = 20;
    float upwardSpeed = 1;
    engine::Ref<engine::GameObject> White;
    std::string newsky;  // the sky material put in place at the end, by name
    engine::Ref<engine::GameObject> End;

    void OnClick();

    static void describe(engine::Describe<XiangjiManager>& d);

protected:
    void start() override;
    void update() override;

private:
    void pp();
    void pp1();
};
