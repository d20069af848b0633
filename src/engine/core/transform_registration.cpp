#include "engine/core/transform.h"
#include "engine/io/describe.h"

namespace engine {
YINGLING_COMPONENT_NAMED(Transform, Transform);
}
