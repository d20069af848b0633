/*
 * Supplies the defaults colliders share: no problem reported, and a described centre.
 */
#include "engine/physics/collider.h"

namespace engine {

std::string Collider::problem() const {
    return "";
}

void Collider::describe(Describe<Collider>& d) {
    d.field("center", &Collider::center);
}

}  // namespace engine
