// The stb implementations come compiled in Debian's libstb.
#include "engine/render/stb.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace engine::render {

namespace {
bool writeFile(const std::string& path, const unsigned char* bytes, std::size_t size, std::string& error) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // `fwrite` may only fill the buffer; flushing here brings out a full disk while it can still
    // be reported.
    const bool written = std::fwrite(bytes, 1, size, file) == size && std::fflush(file) == 0;
    // Saved because `fclose` may change `errno`. The message uses this value if writing failed,
    // and the current one if only closing did.
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + std::strerror(written ? errno : writeErrno);
        return false;
    }
    return true;
}
}  // namespace

bool readImage(const std::string& path, int& width, int& height, std::vector<Color>& pixels,
               std::string& error) {
    int channels = 0;
    // Makes the bottom row come first, the order `writePng` expects. It is a setting of the
    // library, not of one call, so it is set before each load.
    stbi_set_flip_vertically_on_load(1);
    // Asking for 4 channels gives RGBA whatever the file holds, which the `i * 4` indexing below
    // depends on.
    unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!data) {
        error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable image";
        return false;
    }
    pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = Color(data[i * 4], data[i * 4 + 1], data[i * 4 + 2], data[i * 4 + 3]) / 255.0f;
    stbi_image_free(data);
    return true;
}

bool writePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgbaBottomUp,
              std::string& error) {
    if (rgbaBottomUp.size() < static_cast<std::size_t>(width) * height * 4) {
        error = "not enough pixels for the picture";
        return false;
    }
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // The error code is not checked, because a folder that could not be made shows up when
    // `writeFile` opens the file.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    stbi_flip_vertically_on_write(1);
    // Encoded in memory and written here, because stb's own file writer reports no failed write (a full
    // disk gives a cut-off picture and success).
    std::vector<unsigned char> png;
    // The encoder may hand over its output in several pieces, so each is appended to the vector
    // passed as `context`.
    auto collect = [](void* context, void* data, int size) {
        auto* bytes = static_cast<unsigned char*>(data);
        static_cast<std::vector<unsigned char>*>(context)->insert(
            static_cast<std::vector<unsigned char>*>(context)->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(collect, &png, width, height, 4, rgbaBottomUp.data(), width * 4)) {
        error = "cannot encode the picture for " + path;
        return false;
    }
    return writeFile(path, png.data(), png.size(), error);
}

}  // namespace engine::render
