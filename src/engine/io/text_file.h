#pragma once
// Reading a whole file, with the reason when it cannot be read: a missing file, a directory, no
// permission or a read error each say so, rather than reading as an empty text.
#include <string>

namespace engine {

// True with the file's bytes in `text`; false with `reason` ("no such file or directory", "is a
// directory", ...) otherwise.
bool readTextFile(const std::string& path, std::string& text, std::string& reason);

}  // namespace engine
