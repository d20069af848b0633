#pragma once
// SystemClipboard: the desktop's clipboard, through SDL (its video subsystem must be up, as it is while a
// window is open).
#include "engine/ui/clipboard.h"

namespace engine {

class SystemClipboard final : public ui::Clipboard {
public:
    std::string text() const override;
};

}  // namespace engine
