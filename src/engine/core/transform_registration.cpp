/*
 * Registers Transform as a component under its own name.
 */
#include "engine/core/describe.h"
#include "engine/core/transform.h"

namespace engine {
YINGLING_COMPONENT_NAMED(Transform, Transform);
}
