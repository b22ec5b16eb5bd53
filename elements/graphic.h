// The advanced graphic element: the vector shape of a presentation (element
// types "AdvancedGraphic" and "Shape"). Rectangles and ellipses are drawn as
// native shapes, split into a "geo" sub-sprite (the fill) and a "frame"
// sub-sprite (the outline) that the engine recolours at play time; any other
// geometry is shown as the authoring tool's picture (makeSnapshot).
//
// The small shape-builder family draws boxes centred on the origin of the
// sprite they go into; the snapshot drawing uses it as well.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "elements/element.h"
#include "elements/properties.h"
#include "swf/shapes.h"

class TFlashMovie;
class TFlashShape;

class TAdvancedGraphicBuilder {
 public:
  TAdvancedGraphicBuilder() = default;
  virtual ~TAdvancedGraphicBuilder() = default;
  TAdvancedGraphicBuilder(const TAdvancedGraphicBuilder&) = delete;
  TAdvancedGraphicBuilder& operator=(const TAdvancedGraphicBuilder&) = delete;

  // Pixels.
  virtual void setStrokeWidth(uint16_t width) { strokeWidth_ = width; }
  // The element's box, grown by half the stroke: the fill reaches the middle
  // of the outline. w, h, s in pixels:
  //   (-ceil(w/2) - floor(s/2), -ceil(h/2) - floor(s/2)) .. (floor((w+s)/2), floor((h+s)/2))
  virtual TFlashShape* makeInner() = 0;
  // The path the outline is drawn on, a full stroke outside the box:
  //   (-ceil(w/2) - s, -ceil(h/2) - s) .. (floor(w/2) + s, floor(h/2) + s)
  virtual TFlashShape* makeOuter() = 0;

  // x and y are kept but not used: every shape is centred on its sprite's origin.
  void setBox(TFlashMovie& movie, uint16_t width, uint16_t height, uint16_t x, uint16_t y);

  TFlashMovie* getMovie() const { return movie_; }
  uint16_t getWidth() const { return width_; }
  uint16_t getHeight() const { return height_; }
  uint16_t getX() const { return x_; }
  uint16_t getY() const { return y_; }
  uint16_t getStrokeWidth() const { return strokeWidth_; }

  // Box corners of the two shapes, in pixels: x1, y1, x2, y2.
  struct TBox {
    int32_t x1, y1, x2, y2;
    bool operator==(const TBox&) const = default;
  };
  TBox innerBox() const;
  TBox outerBox() const;

 protected:
  TFlashMovie* movie_ = nullptr;
  uint16_t width_ = 0;
  uint16_t height_ = 0;
  uint16_t x_ = 0;
  uint16_t y_ = 0;
  uint16_t strokeWidth_ = 0;
};

class TAdvancedGraphicRectangle : public TAdvancedGraphicBuilder {
 public:
  TFlashShape* makeInner() override;
  TFlashShape* makeOuter() override;
};

// The ellipse inscribed in each box.
class TAdvancedGraphicEllipse : public TAdvancedGraphicBuilder {
 public:
  TFlashShape* makeInner() override;
  TFlashShape* makeOuter() override;
};

class TAdvancedGraphicFactory {
 public:
  static TAdvancedGraphicFactory& getInstance();
  // "Rectangle" or "Ellipse" in any letter case: a new builder of that kind;
  // null for any other geometry.
  std::unique_ptr<TAdvancedGraphicBuilder> getBuilder(const std::string& name) const;

 private:
  TAdvancedGraphicFactory() = default;
};

class TSwfAdvancedGraphicElement : public TSwfElement {
 public:
  TSwfAdvancedGraphicElement();
  ~TSwfAdvancedGraphicElement() override;

  void setProperty(const std::string& key, const std::string& value) override;
  void makeandpplace(TFlashMovie& movie, TSwfMovie* timeline) override;
  void removeFromMovie(TFlashMovie& movie) override;
  bool needsMake() const override { return geoShape_ == nullptr; }

  // The outline: floor(stroke width x 20 + 0.5) twips, the stroke colour,
  // the opacity as alpha. Made on the first call and kept.
  const TSWFLineStyle& getLineStyle();

  const std::string& getGeometry() const { return geometry_; }
  const TPpFill& fill() const { return *fill_; }
  const TPpTransform& transform() const { return *transform_; }
  const TPpStroke& stroke() const { return *stroke_; }
  const TPpCompositing& compositing() const { return *compositing_; }
  const TPpMouseEvents& events() const;
  const TPpN_Polygon& polygon() const { return *polygon_; }
  const TPpRoundRectangle& roundRectangle() const { return *roundRectangle_; }
  const TPpArc& arc() const { return *arc_; }
  TFlashShape* getGeoShape() const { return geoShape_; }
  TFlashShape* getFrameShape() const { return frameShape_; }

 private:
  void drawShapes(TFlashMovie& movie, TAdvancedGraphicBuilder& builder, bool subClips);

  // Builder objects belong to the movie.
  TFlashShape* geoShape_ = nullptr;
  TFlashShape* frameShape_ = nullptr;
  std::unique_ptr<TSWFLineStyle> lineStyle_;
  std::string geometry_;
  std::unique_ptr<TPpFill> fill_;
  std::unique_ptr<TPpTransform> transform_;
  std::unique_ptr<TPpStroke> stroke_;
  std::unique_ptr<TPpCompositing> compositing_;
  std::unique_ptr<TPpMouseEvents> events_;
  std::unique_ptr<TPpN_Polygon> polygon_;
  std::unique_ptr<TPpRoundRectangle> roundRectangle_;
  std::unique_ptr<TPpArc> arc_;
};
