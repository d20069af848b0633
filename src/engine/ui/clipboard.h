#pragma once
// Clipboard: where pasted text comes from. The window's is the system clipboard (SystemClipboard); UiInput
// pastes from whichever it is given into the focused field.
#include <string>

namespace engine::ui {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // The clipboard's text, UTF-8; empty when it holds none.
    virtual std::string text() const = 0;
};

}  // namespace engine::ui
