#include "engine/render/device_access.h"

#include <memory>

namespace engine::render {
namespace {

struct Active {
    Device* device = nullptr;
    std::uint64_t serial = 1;
    std::unique_ptr<Device> null;
    std::uint64_t nullSerial = 0;
};

// Never destroyed: assets with process lifetime ask it whether their handles are live while statics go away.
Active& active() {
    static Active* state = new Active;
    return *state;
}

}  // namespace

Device& activeDevice() {
    Active& a = active();
    if (a.device) return *a.device;
    if (!a.null) {
        a.null = makeNullDevice();
        a.nullSerial = ++a.serial;
    }
    return *a.null;
}

std::uint64_t activeDeviceSerial() {
    Active& a = active();
    if (a.device) return a.serial;
    activeDevice();
    return a.nullSerial;
}

void installDevice(Device* device) {
    Active& a = active();
    a.device = device;
    if (device) ++a.serial;
}

}  // namespace engine::render
