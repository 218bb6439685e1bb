#pragma once
// Typed text: a handler that takes the characters the player types (a keyboard's text, or an
// input script's "type" line) while it is the current handler. The input manager hands the
// frame's characters to the current handler before the frame's presses when it is one.
namespace Brenmor::Input {

class TextInputTarget {
public:
    virtual ~TextInputTarget() = default;
    // One typed character; u'\b' is the erase key.
    virtual void OnCharacter(char16_t c) = 0;
};

} // namespace Brenmor::Input
