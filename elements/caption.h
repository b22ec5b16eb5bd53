// Captions of image and button elements: a static text in Arial, opaque
// black, not selectable, in an embedded font of its own.
#pragma once

#include <cstdint>
#include <string>

class TFlashMovie;
class TFlashText;

// The caption text (UTF-8) at the given point size, its origin (x, y) in
// pixels in the sprite it will be placed in; align 0 left, 2 centre. Null
// when the text cannot be made (logged); the element then goes without.
TFlashText* addCaption(TFlashMovie& movie, const std::string& text, uint16_t fontSize, int32_t x, int32_t y,
                       uint8_t align);
