#pragma once
// Which device render objects talk to: the running renderer's, or else a process-wide null device, so
// logic code can create and fill textures, buffers and materials with no GPU at all. Every device gets a
// new serial; a GPU handle made on an earlier device is stale and is made again on the current one.
#include <cstdint>

#include "engine/render/device.h"

namespace engine::render {

Device& activeDevice();
std::uint64_t activeDeviceSerial();
// The renderer installs its device for its lifetime and uninstalls it (nullptr) before destroying it.
void installDevice(Device* device);

template <class H>
struct DeviceResource {
    H handle;
    std::uint64_t serial = 0;
    bool live() const { return handle && serial == activeDeviceSerial(); }
    void set(H h) {
        handle = h;
        serial = activeDeviceSerial();
    }
    void reset() {
        handle = {};
        serial = 0;
    }
};

}  // namespace engine::render
