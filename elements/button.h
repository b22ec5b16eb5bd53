// The button element (element type "Button"): a native movie button whose
// face is a filled, outlined rectangle with an optional centred Arial
// caption; the face grows by ten per cent while the mouse is over it or
// presses it, the hit area keeps the element's box. An arrangement exercise
// writes the release actions of its check button.
//
// The rich-text element (element types "XText" and "Editor"): the authoring
// tool renders it, the converter shows that picture (makeSnapshot).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "elements/element.h"
#include "elements/properties.h"

class TFlashShape;
class TFlashSprite;
class TFlashText;
class TSWFLineStyle;

class TSwfButtonElement : public TSwfElement {
 public:
  TSwfButtonElement();
  ~TSwfButtonElement() override;

  void setProperty(const std::string& key, const std::string& value) override;
  void makeandpplace(TFlashMovie& movie, TSwfMovie* timeline) override;
  void removeFromMovie(TFlashMovie& movie) override;
  bool needsMake() const override { return shape_ == nullptr; }

  // The outline: floor(stroke width + 0.5) twips (not pixels), the stroke
  // colour, opaque.
  TSWFLineStyle makeOutline() const;

  const std::string& getGeometry() const { return geometry_; }
  const TPpBgColor& background() const { return *background_; }
  const TPpTransform& transform() const { return *transform_; }
  const TPpStroke& stroke() const { return *stroke_; }
  const TPpText& text() const { return *text_; }
  // Null until made.
  TFlashShape* getShape() const { return shape_; }
  TFlashSprite* getFace() const { return face_; }
  TFlashText* getCaption() const { return caption_; }

 private:
  // Builder objects belong to the movie.
  TFlashShape* shape_ = nullptr;
  TFlashSprite* face_ = nullptr;
  TFlashText* caption_ = nullptr;
  std::string geometry_;
  std::unique_ptr<TPpBgColor> background_;
  std::unique_ptr<TPpTransform> transform_;
  std::unique_ptr<TPpStroke> stroke_;
  std::unique_ptr<TPpText> text_;
};

class TSwfXText : public TSwfElement {
 public:
  TSwfXText();
  ~TSwfXText() override;

  void setProperty(const std::string& key, const std::string& value) override;
  // The pixel box, then the authoring tool's picture of the text.
  void makeandpplace(TFlashMovie& movie, TSwfMovie* timeline) override;
  void removeFromMovie(TFlashMovie& movie) override;

  const TPpCompositing& compositing() const { return *compositing_; }

 private:
  std::unique_ptr<TPpCompositing> compositing_;
};
