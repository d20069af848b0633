#pragma once
// The data root holds scenes/, shaders/ and assets/: the source tree the program was built from, unless
// --data names another.
#include <string>

namespace engine {

const std::string& dataRoot();
const std::string& builtInDataRoot();  // the source tree the program was built from
void setDataRoot(std::string root);
std::string dataPath(const std::string& relative);  // dataRoot() + "/" + relative

}  // namespace engine
