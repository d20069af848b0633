/*
 * Reads a file in binary through C stdio in 64 KiB pieces, turning each failure into a short
 * reason for the caller.
 */
#include "engine/io/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace engine {

bool readTextFile(const std::string& path, std::string& text, std::string& reason) {
    std::error_code ec;
    // On POSIX systems fopen can open a directory for reading and only the later read fails, so
    // directories are refused first.
    if (std::filesystem::is_directory(path, ec)) {
        reason = "is a directory";
        return false;
    }
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) {
        reason = std::strerror(errno);
        return false;
    }
    text.clear();
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        text.append(buffer, got);
    if (std::ferror(file.get())) {
        reason = std::string("read error: ") + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace engine
