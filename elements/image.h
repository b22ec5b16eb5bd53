// The image element (element types "Image", "Text" and "AdvancedImage"): a
// picture file of the presentation on a rectangle of the element's size,
// optionally with an Arial caption above it, rotated through its placement.
//
// The picture is decoded (GIF, JPEG, PNG), written as the working bitmap
// "ausgabe.bmp" and once more as "exp.bmp" in the presentation directory,
// and shown as the bitmap fill of the rectangle. Without a usable picture the
// rectangle is transparent and the run log names the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "elements/element.h"
#include "elements/properties.h"

class TFlashImage;
class TFlashShape;
class TFlashText;

class TSwfImageElement : public TSwfElement {
 public:
  TSwfImageElement();
  ~TSwfImageElement() override;

  void setProperty(const std::string& key, const std::string& value) override;
  void makeandpplace(TFlashMovie& movie, TSwfMovie* timeline) override;
  void removeFromMovie(TFlashMovie& movie) override;
  bool needsMake() const override { return sprite_ == nullptr; }

  const TPpTransform& transform() const { return *transform_; }
  const TPpCompositing& compositing() const { return *compositing_; }
  const TPpImgSource& imageSource() const { return *imageSource_; }
  const TPpText& text() const { return *text_; }
  uint8_t getBackgroundRed() const { return backgroundRed_; }
  uint8_t getBackgroundGreen() const { return backgroundGreen_; }
  uint8_t getBackgroundBlue() const { return backgroundBlue_; }
  // Null until made, and without a picture (or caption).
  TFlashImage* getImage() const { return image_; }
  TFlashShape* getShape() const { return shape_; }
  TFlashText* getCaption() const { return caption_; }

 private:
  // Decodes the picture and puts it into the movie; null without one (logged).
  TFlashImage* loadPicture(TFlashMovie& movie);

  // Builder objects belong to the movie.
  TFlashImage* image_ = nullptr;
  TFlashShape* shape_ = nullptr;
  TFlashText* caption_ = nullptr;
  uint8_t backgroundRed_ = 0;
  uint8_t backgroundGreen_ = 0;
  uint8_t backgroundBlue_ = 0;
  std::unique_ptr<TPpTransform> transform_;
  std::unique_ptr<TPpCompositing> compositing_;
  std::unique_ptr<TPpImgSource> imageSource_;
  std::unique_ptr<TPpText> text_;
};
