#include "elements/caption.h"

#include "common/log.h"

// Without the builder's text support there is no caption yet.
TFlashVisualObject* addCaption(TFlashMovie&, const std::string& text, uint16_t, int32_t, int32_t, uint8_t,
                               const std::string& source) {
  TWarnErrorLog::getInstance().addWarnError(0, source, "Beschriftung nicht erstellt: " + text);
  return nullptr;
}
