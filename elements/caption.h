// Captions of image and button elements: a static text in Arial, opaque
// black, not selectable, in its own embedded font.
#pragma once

#include <cstdint>
#include <string>

class TFlashMovie;
class TFlashVisualObject;

// The caption text at the given point size, its origin (x, y) in pixels in
// the sprite it will be placed in; align 0 left, 2 centre. Null when no text
// could be made (logged under source).
TFlashVisualObject* addCaption(TFlashMovie& movie, const std::string& text, uint16_t fontSize, int32_t x,
                               int32_t y, uint8_t align, const std::string& source);
