#pragma once
// A timer back to the title: 2.5 s after its object first becomes active, the title loads.
#include "engine/core/component.h"
#include "engine/core/describe.h"

class ShowNiGo : public engine::Component {
public:
    static void describe(engine::Describe<ShowNiGo>& d);

protected:
    void start() override;

private:
    void pp();
};
