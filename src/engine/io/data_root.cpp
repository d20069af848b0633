/*
 * Holds the data root in a function-local static that starts as the build-time path and that
 * setDataRoot replaces; builtInDataRoot keeps its own unchanged copy.
 */
#include "engine/io/data_root.h"

namespace engine {

namespace {
std::string& root() {
    static std::string value = YINGLING_DATA_ROOT;
    return value;
}
}  // namespace

const std::string& builtInDataRoot() {
    static const std::string value = YINGLING_DATA_ROOT;
    return value;
}
const std::string& dataRoot() {
    return root();
}
void setDataRoot(std::string value) {
    root() = std::move(value);
}
std::string dataPath(const std::string& relative) {
    return root() + "/" + relative;
}

}  // namespace engine
