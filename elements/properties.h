// Property groups: each element owns a few of these. A group knows one family
// of keys of the presentation file, converts the value texts into typed fields
// and hands the typed values back when the element draws itself.
//
// Keys are compared exactly (case matters: "Width" is the stroke width,
// "width" the element width). setProperty returns true for a key of the group,
// also when its value does not convert: the field then keeps its value and the
// run log gets "Konvertierung von key(<key>)= value(<value>) fehlgeschlagen".
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/convert.h"
#include "common/hash.h"
#include "swf/bits.h"

// A broken internal contract (a caller handed no list where one is required).
// Not a conversion failure: nothing on the way catches it.
class EAssertionFailed : public std::logic_error {
 public:
  EAssertionFailed(const std::string& message, const std::string& source)
      : std::logic_error(message), source_(source) {}
  const std::string& source() const { return source_; }

 private:
  std::string source_;
};

class TProperty {
 public:
  TProperty() = default;
  virtual ~TProperty() = default;
  TProperty(const TProperty&) = delete;
  TProperty& operator=(const TProperty&) = delete;

  // True when key belongs to the group (the value may still have failed to convert).
  virtual bool setProperty(const std::string& key, const std::string& value) = 0;
  // The field as text; what a key the group does not know gives differs per group.
  virtual void getProperty(const std::string& key, std::string& value) const = 0;
};

class TPpBasic : public TProperty {
 public:
  bool setProperty(const std::string& key, const std::string& value) override;
  void getProperty(const std::string& key, std::string& value) const override;

  const std::string& getName() const { return name_; }
  const std::string& getSlide() const { return slide_; }
  const std::string& getFlashScript() const { return flashScript_; }
  // Percent of the stage.
  double getX() const { return x_; }
  double getY() const { return y_; }
  double getWidth() const { return width_; }
  double getHeight() const { return height_; }
  bool isDragable() const { return dragable_; }

 private:
  std::string name_;
  std::string slide_;
  double x_ = 0;
  double y_ = 0;
  double width_ = 0;
  double height_ = 0;
  bool dragable_ = false;
  std::string flashScript_;
};

class TPpTransform : public TProperty {
 public:
  bool setProperty(const std::string& key, const std::string& value) override;
  void getProperty(const std::string& key, std::string& value) const override;

  // Degrees; -90 is kept as 65446, elements read it back signed where they need to.
  uint16_t getRotation() const { return rotation_; }
  int8_t getXShear() const { return xShear_; }
  int8_t getYShear() const { return yShear_; }
  const std::string& getOrder() const { return order_; }

 private:
  uint16_t rotation_ = 0;
  int8_t xShear_ = 0;
  int8_t yShear_ = 0;
  std::string order_;
};

class TPpStroke : public TProperty {
 public:
  bool setProperty(const std::string& key, const std::string& value) override;
  void getProperty(const std::string& key, std::string& value) const override;

  TSWFRGBRec getColor() const { return {red_, green_, blue_}; }
  double getWidth() const { return width_; }  // pixels
  bool isActive() const { return active_; }
  uint8_t getDashes() const { return static_cast<uint8_t>(dashes_); }

 private:
  uint8_t red_ = 0;
  uint8_t green_ = 0;
  uint8_t blue_ = 0;
  double width_ = 2.0;
  bool active_ = true;
  int32_t dashes_ = 0;
};

class TPpCompositing : public TProperty {
 public:
  bool setProperty(const std::string& key, const std::string& value) override;
  void getProperty(const std::string& key, std::string& value) const override;

  // 0..255 for 0..100 percent; larger percentages are not clamped (150 gives 383).
  int32_t getOpacity() const { return opacity_; }
  bool isAntiAliasing() const { return antiAliasing_; }

 private:
  int32_t opacity_ = 255;
  bool antiAliasing_ = true;
};

class TPpN_Polygon : public TProperty {
 public:
  bool setProperty(const std::string& key, const std::string& value) override;
  void getProperty(const std::string& key, std::string& value) const override;

  int32_t getNumEdge() const { return numEdge_; }

 private:
  int32_t numEdge_ = 0;
};

class TPpArc : public TProperty {
 public:
  bool setProperty(const std::string& key, const std::string& value) override;
  void getProperty(const std::string& key, std::string& value) const override;

  const std::string& getClosure() const { return closure_; }
  double getAngleStart() const { return angleStart_; }
  double getAngleExtent() const { return angleExtent_; }

 private:
  std::string closure_;
  double angleStart_ = 0;
  double angleExtent_ = 0;
};

class TPpRoundRectangle : public TProperty {
 public:
  bool setProperty(const std::string& key, const std::string& value) override;
  void getProperty(const std::string& key, std::string& value) const override;

  double getArcWidth() const { return arcWidth_; }
  double getArcHeight() const { return arcHeight_; }

 private:
  double arcWidth_ = 0;
  double arcHeight_ = 0;
};

// Mouse event name -> action text; takes any key.
class TPpMouseEvents : public TProperty {
 public:
  // False only when the table refuses the key (an empty key).
  bool setProperty(const std::string& key, const std::string& value) override;
  // Empty text for a key never stored.
  void getProperty(const std::string& key, std::string& value) const override;

 private:
  TStringHash events_;
};

class TPpImgSource : public TProperty {
 public:
  bool setProperty(const std::string& key, const std::string& value) override;
  void getProperty(const std::string& key, std::string& value) const override;

  const std::string& getImgSource() const { return imgSource_; }
  const std::string& getRenderType() const { return renderType_; }

 private:
  std::string imgSource_;
  std::string renderType_;
};

class TPpText : public TProperty {
 public:
  bool setProperty(const std::string& key, const std::string& value) override;
  void getProperty(const std::string& key, std::string& value) const override;

  const std::string& getText() const { return text_; }
  bool isEditable() const { return editable_; }
  uint16_t getFontSize() const { return fontSize_; }

 private:
  std::string text_;
  bool editable_ = true;
  uint16_t fontSize_ = 12;
};

class TPpBgColor : public TProperty {
 public:
  TPpBgColor() = default;
  TPpBgColor(uint8_t red, uint8_t green, uint8_t blue) : red_(red), green_(green), blue_(blue) {}

  bool setProperty(const std::string& key, const std::string& value) override;
  void getProperty(const std::string& key, std::string& value) const override;

  // Red in bits 0-7, green 8-15, blue 16-23; bits 24-31 are zero.
  uint32_t getColor() const;

 private:
  uint8_t red_ = 0;
  uint8_t green_ = 0;
  uint8_t blue_ = 0;
};

class TPpFill : public TProperty {
 public:
  TPpFill();

  // The colour keys ("background_red", ...) go to the owned colour group first.
  bool setProperty(const std::string& key, const std::string& value) override;
  // Reads back "FillMode" only.
  void getProperty(const std::string& key, std::string& value) const override;

  const std::string& getFillMode() const { return fillMode_; }
  uint32_t getColor() const { return color_->getColor(); }
  // Same packing as getColor.
  uint32_t getGradColor() const;
  double getGradPos1X() const { return gradPos1X_; }
  double getGradPos1Y() const { return gradPos1Y_; }
  double getGradPos2X() const { return gradPos2X_; }
  double getGradPos2Y() const { return gradPos2Y_; }
  bool isCyclic() const { return cyclic_; }

 private:
  std::string fillMode_ = "Color";
  std::unique_ptr<TPpBgColor> color_;
  uint8_t gradRed_ = 255;
  uint8_t gradGreen_ = 255;
  uint8_t gradBlue_ = 255;
  double gradPos1X_ = 0;
  double gradPos1Y_ = 0;
  double gradPos2X_ = 100.0;
  double gradPos2Y_ = 100.0;
  bool cyclic_ = true;
};

class TPpArrange : public TProperty {
 public:
  bool setProperty(const std::string& key, const std::string& value) override;
  void getProperty(const std::string& key, std::string& value) const override;

  const std::string& getCheckElement() const { return checkElement_; }
  const std::string& getSolveElement() const { return solveElement_; }
  const std::string& getArrangement() const { return arrangement_; }

 private:
  std::string checkElement_;
  std::string solveElement_;
  std::string arrangement_ = "vertical";
};

// Free-form data of an element (any key), kept as text.
class TPpInternalData : public TProperty {
 public:
  // False only when the table refuses the key (an empty key).
  bool setProperty(const std::string& key, const std::string& value) override;
  // Empty text for a key never stored.
  void getProperty(const std::string& key, std::string& value) const override;

  // Replaces the contents of lines with the stored value cut at CR, LF or
  // CR LF; an absent key leaves lines as they are. lines must be given
  // (EAssertionFailed otherwise).
  void getLines(const std::string& key, std::vector<std::string>* lines) const;

 private:
  TStringHash data_;
};
