#include "elements/caption.h"

#include <exception>

#include "builder/font.h"
#include "builder/movie.h"
#include "common/log.h"

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

}  // namespace

TFlashText* addCaption(TFlashMovie& movie, const std::string& text, uint16_t fontSize, int32_t x, int32_t y,
                       uint8_t align) {
  try {
    TSystemFont arial("Arial");
    arial.SetPointSize(fontSize);
    TFlashFont* font = movie.AddFont(arial, false);
    font->SetHasLayout(true);
    TFlashText* caption = movie.AddText(text, kOpaqueBlack, font, TPoint{x, y}, align);
    caption->NoSelect = true;
    return caption;
  } catch (const std::exception& e) {
    // The element stays, without its caption.
    TWarnErrorLog::getInstance().addWarnError(0, "addCaption",
                                              "Beschriftung nicht erstellt: " + text + " (" + e.what() + ")");
    return nullptr;
  }
}
