#include "elements/properties.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "common/convert.h"
#include "common/helpers.h"
#include "common/log.h"

// Keys are compared length first.
using namespace std::string_view_literals;

namespace {

void logConversionFailure(const char* source, const std::string& key, const std::string& value) {
  TWarnErrorLog::getInstance().addWarnError(
      1, source, "Konvertierung von key(" + key + ")= value(" + value + ") fehlgeschlagen");
}

// Runs a group's key chain. body returns whether the key is one of the group's;
// a conversion error escapes only after a key matched, so it still counts as
// recognised and the field, assigned after the conversion, stays untouched.
template <class F>
bool setChecked(const char* source, const std::string& key, const std::string& value, F&& body) {
  try {
    return body();
  } catch (const EConvertError&) {
    logConversionFailure(source, key, value);
    return true;
  }
}

// "dragable" is true only for "true" in any case; "1" and garbage give false.
bool isTrueText(const std::string& text) { return sameTextIgnoringCase(text, "true"); }

// Percent to 0..255, rounded half up; an integer result outside 32 bits is
// refused rather than wrapped.
int32_t opacityFromPercent(const std::string& text) {
  const double scaled = std::floor(strToInt(text) * 255.0 / 100.0 + 0.5);
  if (scaled < std::numeric_limits<int32_t>::min() || scaled > std::numeric_limits<int32_t>::max()) {
    throw EConvertError("'" + text + "' is not a valid opacity");
  }
  return static_cast<int32_t>(scaled);
}

uint32_t packColor(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint32_t>(red) | (static_cast<uint32_t>(green) << 8) | (static_cast<uint32_t>(blue) << 16);
}

bool storeInHash(TStringHash& table, const std::string& key, const std::string& value) {
  try {
    table.SetValue(key, value);
    return true;
  } catch (const EHashError&) {
    return false;
  }
}

std::string lookUpInHash(const TStringHash& table, const std::string& key) {
  try {
    return table.GetValue(key);
  } catch (const EHashError&) {
    return std::string();
  }
}

}  // namespace

// ---- TPpBasic --------------------------------------------------------------------------------

bool TPpBasic::setProperty(const std::string& key, const std::string& value) {
  return setChecked("TPpBasic.setProperty", key, value, [&] {
    if (key == "name"sv) {
      name_ = value;
    } else if (key == "slide"sv) {
      slide_ = value;
    } else if (key == "x"sv) {
      x_ = strToFloat(value);
    } else if (key == "y"sv) {
      y_ = strToFloat(value);
    } else if (key == "width"sv) {
      width_ = strToFloat(value);
    } else if (key == "height"sv) {
      height_ = strToFloat(value);
    } else if (key == "dragable"sv) {
      dragable_ = isTrueText(value);
    } else if (key == "FlashScript"sv) {
      flashScript_ = value;
    } else {
      return false;
    }
    return true;
  });
}

void TPpBasic::getProperty(const std::string& key, std::string& value) const {
  value.clear();
  if (key == "x"sv) {
    value = floatToStr(x_);
  } else if (key == "y"sv) {
    value = floatToStr(y_);
  } else if (key == "height"sv) {
    value = floatToStr(height_);
  } else if (key == "width"sv) {
    value = floatToStr(width_);
  }
}

// ---- TPpTransform ----------------------------------------------------------------------------

bool TPpTransform::setProperty(const std::string& key, const std::string& value) {
  return setChecked("TPpTransform.setProperty", key, value, [&] {
    if (key == "rotation"sv) {
      rotation_ = static_cast<uint16_t>(strToInt(value));
    } else if (key == "xShear"sv) {
      xShear_ = static_cast<int8_t>(strToInt(value));
    } else if (key == "yShear"sv) {
      yShear_ = static_cast<int8_t>(strToInt(value));
    } else if (key == "order"sv) {
      order_ = value;
    } else {
      return false;
    }
    return true;
  });
}

void TPpTransform::getProperty(const std::string& key, std::string& value) const {
  value.assign(1, '0');  // not = "0": GCC 12 -O3 warns wrongly (-Wrestrict) there
  if (key == "rotation"sv) {
    value = std::to_string(rotation_);
  } else if (key == "xShear"sv) {
    value = std::to_string(xShear_);
  } else if (key == "yShear"sv) {
    value = std::to_string(yShear_);
  }
}

// ---- TPpStroke -------------------------------------------------------------------------------

bool TPpStroke::setProperty(const std::string& key, const std::string& value) {
  return setChecked("TPpStroke.setProperty", key, value, [&] {
    if (key == "red"sv) {
      red_ = static_cast<uint8_t>(strToInt(value));
    } else if (key == "green"sv) {
      green_ = static_cast<uint8_t>(strToInt(value));
    } else if (key == "blue"sv) {
      blue_ = static_cast<uint8_t>(strToInt(value));
    } else if (key == "Width"sv) {
      width_ = strToFloat(value);
    } else if (key == "Activate"sv) {
      active_ = strToBool(value);
    } else if (key == "Dashes"sv) {
      dashes_ = strToInt(value);
    } else {
      return false;
    }
    return true;
  });
}

void TPpStroke::getProperty(const std::string& key, std::string& value) const {
  value.assign(1, '0');
  if (key == "red"sv) {
    value = std::to_string(red_);
  } else if (key == "green"sv) {
    value = std::to_string(green_);
  } else if (key == "blue"sv) {
    value = std::to_string(blue_);
  } else if (key == "Width"sv) {
    value = floatToStr(width_);
  }
}

// ---- TPpCompositing --------------------------------------------------------------------------

bool TPpCompositing::setProperty(const std::string& key, const std::string& value) {
  return setChecked("TPpCompositing.setProperty", key, value, [&] {
    if (key == "opacity"sv) {
      opacity_ = opacityFromPercent(value);
    } else if (key == "antiAliasing"sv) {
      antiAliasing_ = strToBool(value);
    } else {
      return false;
    }
    return true;
  });
}

void TPpCompositing::getProperty(const std::string& key, std::string& value) const {
  value.assign(1, '0');
  if (key == "opacity"sv) {
    value = std::to_string(opacity_);
  } else if (key == "antiAliasing"sv) {
    value = boolToStr(antiAliasing_);
  }
}

// ---- TPpN_Polygon ----------------------------------------------------------------------------

bool TPpN_Polygon::setProperty(const std::string& key, const std::string& value) {
  return setChecked("TPpN_Polygon.setProperty", key, value, [&] {
    if (key != "NumEdge"sv) return false;
    numEdge_ = strToInt(value);
    return true;
  });
}

void TPpN_Polygon::getProperty(const std::string& key, std::string& value) const {
  value.clear();
  if (key == "NumEdge"sv) value = std::to_string(numEdge_);
}

// ---- TPpArc ----------------------------------------------------------------------------------

bool TPpArc::setProperty(const std::string& key, const std::string& value) {
  return setChecked("TPpArc.setProperty", key, value, [&] {
    if (key == "closure"sv) {
      closure_ = value;
    } else if (key == "angleStart"sv) {
      angleStart_ = strToFloat(value);
    } else if (key == "angleExtent"sv) {
      angleExtent_ = strToFloat(value);
    } else {
      return false;
    }
    return true;
  });
}

void TPpArc::getProperty(const std::string& key, std::string& value) const {
  value.clear();
  if (key == "closure"sv) {
    value = closure_;
  } else if (key == "angleStart"sv) {
    value = floatToStr(angleStart_);
  } else if (key == "angleExtent"sv) {
    value = floatToStr(angleExtent_);
  }
}

// ---- TPpRoundRectangle -----------------------------------------------------------------------

bool TPpRoundRectangle::setProperty(const std::string& key, const std::string& value) {
  return setChecked("TPpRoundRectangle.setProperty", key, value, [&] {
    if (key == "arcWidth"sv) {
      arcWidth_ = strToFloat(value);
    } else if (key == "arcHeight"sv) {
      arcHeight_ = strToFloat(value);
    } else {
      return false;
    }
    return true;
  });
}

void TPpRoundRectangle::getProperty(const std::string& key, std::string& value) const {
  value.clear();
  if (key == "arcWidth"sv) {
    value = floatToStr(arcWidth_);
  } else if (key == "arcHeight"sv) {
    value = floatToStr(arcHeight_);
  }
}

// ---- TPpMouseEvents --------------------------------------------------------------------------

bool TPpMouseEvents::setProperty(const std::string& key, const std::string& value) {
  return storeInHash(events_, key, value);
}

void TPpMouseEvents::getProperty(const std::string& key, std::string& value) const {
  value = lookUpInHash(events_, key);
}

// ---- TPpImgSource ----------------------------------------------------------------------------

bool TPpImgSource::setProperty(const std::string& key, const std::string& value) {
  if (key == "imgSource"sv) {
    imgSource_ = value;
  } else if (key == "renderType"sv) {
    renderType_ = value;
  } else {
    return false;
  }
  return true;
}

void TPpImgSource::getProperty(const std::string& key, std::string& value) const {
  value.clear();
  if (key == "imgSource"sv) {
    value = imgSource_;
  } else if (key == "renderType"sv) {
    value = renderType_;
  }
}

// ---- TPpText ---------------------------------------------------------------------------------

bool TPpText::setProperty(const std::string& key, const std::string& value) {
  return setChecked("TPpText.setProperty", key, value, [&] {
    if (key == "text"sv) {
      text_ = value;
    } else if (key == "editable"sv) {
      editable_ = strToBool(value);
    } else if (key == "fontSize"sv) {
      fontSize_ = static_cast<uint16_t>(strToInt(value));
    } else {
      return false;
    }
    return true;
  });
}

void TPpText::getProperty(const std::string& key, std::string& value) const {
  value.clear();
  if (key == "text"sv) {
    value = text_;
  } else if (key == "editable"sv) {
    value = boolToStr(editable_);
  } else if (key == "fontSize"sv) {
    value = std::to_string(fontSize_);
  }
}

// ---- TPpBgColor ------------------------------------------------------------------------------

bool TPpBgColor::setProperty(const std::string& key, const std::string& value) {
  return setChecked("TPpBgColor.setProperty", key, value, [&] {
    if (key == "background_red"sv) {
      red_ = static_cast<uint8_t>(strToInt(value));
    } else if (key == "background_green"sv) {
      green_ = static_cast<uint8_t>(strToInt(value));
    } else if (key == "background_blue"sv) {
      blue_ = static_cast<uint8_t>(strToInt(value));
    } else {
      return false;
    }
    return true;
  });
}

void TPpBgColor::getProperty(const std::string& key, std::string& value) const {
  value.clear();
  if (key == "background_red"sv) {
    value = std::to_string(red_);
  } else if (key == "background_green"sv) {
    value = std::to_string(green_);
  } else if (key == "background_blue"sv) {
    value = std::to_string(blue_);
  }
}

uint32_t TPpBgColor::getColor() const { return packColor(red_, green_, blue_); }

// ---- TPpFill ---------------------------------------------------------------------------------

TPpFill::TPpFill() : color_(std::make_unique<TPpBgColor>(130, 230, 130)) {}

bool TPpFill::setProperty(const std::string& key, const std::string& value) {
  // The colour group reports its own conversion failures.
  if (color_->setProperty(key, value)) return true;
  return setChecked("TPpFill.setProperty", key, value, [&] {
    if (key == "FillMode"sv) {
      fillMode_ = value;
    } else if (key == "grad_blue"sv) {
      gradBlue_ = static_cast<uint8_t>(strToInt(value));
    } else if (key == "grad_red"sv) {
      gradRed_ = static_cast<uint8_t>(strToInt(value));
    } else if (key == "grad_green"sv) {
      gradGreen_ = static_cast<uint8_t>(strToInt(value));
    } else if (key == "GradPos1X"sv) {
      gradPos1X_ = strToFloat(value);
    } else if (key == "GradPos1Y"sv) {
      gradPos1Y_ = strToFloat(value);
    } else if (key == "GradPos2X"sv) {
      gradPos2X_ = strToFloat(value);
    } else if (key == "GradPos2Y"sv) {
      gradPos2Y_ = strToFloat(value);
    } else if (key == "Cyclic"sv) {
      cyclic_ = strToBool(value);
    } else {
      return false;
    }
    return true;
  });
}

void TPpFill::getProperty(const std::string& key, std::string& value) const {
  value.clear();
  if (key == "FillMode"sv) value = fillMode_;
}

uint32_t TPpFill::getGradColor() const { return packColor(gradRed_, gradGreen_, gradBlue_); }

// ---- TPpArrange ------------------------------------------------------------------------------

bool TPpArrange::setProperty(const std::string& key, const std::string& value) {
  if (key == "check_element"sv) {
    checkElement_ = value;
  } else if (key == "solve_element"sv) {
    solveElement_ = value;
  } else if (key == "arrangement"sv) {
    arrangement_ = value;
  } else {
    return false;
  }
  return true;
}

void TPpArrange::getProperty(const std::string& key, std::string& value) const {
  value.clear();
  if (key == "check_element"sv) {
    value = checkElement_;
  } else if (key == "solve_element"sv) {
    value = solveElement_;
  } else if (key == "arrangement"sv) {
    value = arrangement_;
  }
}

// ---- TPpInternalData -------------------------------------------------------------------------

bool TPpInternalData::setProperty(const std::string& key, const std::string& value) {
  return storeInHash(data_, key, value);
}

void TPpInternalData::getProperty(const std::string& key, std::string& value) const {
  value = lookUpInHash(data_, key);
}

void TPpInternalData::getLines(const std::string& key, std::vector<std::string>* lines) const {
  if (!lines) throw EAssertionFailed("Assertion fehlges", "USwfProperties");
  if (!data_.Exists(key)) return;
  const std::string& text = data_.GetValue(key);
  lines->clear();
  // A line break at the very end does not start another line.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines->push_back(text.substr(start));
      break;
    }
    lines->push_back(text.substr(start, end - start));
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
}
