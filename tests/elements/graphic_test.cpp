// The advanced graphic element: builder boxes, property routing, fill modes,
// the outline and its dashes, the sub-sprite structure and the frame script
// that hands opacity, rotation and colours to the engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviours/behaviour.h"
#include "builder/movie.h"
#include "builder/script.h"
#include "builder/shape.h"
#include "builder/sprite.h"
#include "common/host.h"
#include "common/log.h"
#include "common/settings.h"
#include "elements/graphic.h"
#include "swf/actions.h"
#include "swf/bits.h"
#include "swf/controls.h"
#include "swf/stream.h"
#include "tests/support/elementrun.h"
#include "tests/support/listing.h"

namespace {

using Box = TAdvancedGraphicBuilder::TBox;



// <pool 0>.<pool k>(value)
Listing call(const std::string& value, int k) {
  return {"Push " + value + " 1 constant:0", "GetVariable", "Push constant:" + std::to_string(k), "CallMethod",
          "Pop"};
}

Listing colourCalls(const std::string& target, int r, int g, int b) {
  return concat({{R"(ConstantPool ")" + target + R"(" "setRed" "setGreen" "setBlue")"},
                 call(std::to_string(r), 1), call(std::to_string(g), 2), call(std::to_string(b), 3)});
}

Listing subElementRegistration(const std::string& linkage) {
  return {R"(Push "SubElement")", "GetVariable", R"(Push ")" + linkage + R"(" 2 "Object")", "GetVariable",
          R"(Push "registerClass")", "CallMethod", "Pop"};
}

TFlashPlaceObject* placementAt(const TFlashSprite& sprite, size_t index) {
  return dynamic_cast<TFlashPlaceObject*>(sprite.ControlTags().at(index).get());
}

// Counts the progress steps of the run while it is installed.
class TCountingHost : public THost {
 public:
  TCountingHost() : previous_(THost::install(this)) {}
  ~TCountingHost() override { THost::install(previous_); }
  void raiseProgress() override { ++lastPosition; }
  void showMessage(const std::string&) override {}
  std::string programDirectory() override { return "/"; }
  int lastPosition = 0;

 private:
  THost* previous_;
};

class GraphicTest : public TElementTest {
 protected:
  std::unique_ptr<TSwfAdvancedGraphicElement> make(const TProperties& properties) { return make(movie_, properties); }
  std::unique_ptr<TSwfAdvancedGraphicElement> make(TFlashMovie& movie, const TProperties& properties) {
    auto e = newElement<TSwfAdvancedGraphicElement>(
        "Intro", "Box1", withProperties({{"Geometry", "Rectangle"}, {"width", "10"}, {"height", "10"}}, properties));
    e->makeandpplace(movie, nullptr);
    return e;
  }

  TCountingHost host_;
};

}  // namespace

TEST(GraphicBuilder, BoxesAroundTheOrigin) {
  struct Case {
    uint16_t w, h, s;
    Box inner, outer;
  };
  const Case cases[] = {
      {101, 50, 2, {-52, -26, 51, 26}, {-53, -27, 52, 27}},
      {100, 100, 3, {-51, -51, 51, 51}, {-53, -53, 53, 53}},
      {5, 4, 0, {-3, -2, 2, 2}, {-3, -2, 2, 2}},
      {0, 0, 1, {0, 0, 0, 0}, {-1, -1, 1, 1}},
  };
  TFlashMovie movie(0, 0, 800, 600, 12, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " s=" + std::to_string(c.s));
    TAdvancedGraphicRectangle b;
    b.setBox(movie, c.w, c.h, 7, 9);
    b.setStrokeWidth(c.s);
    EXPECT_EQ(b.innerBox(), c.inner);
    EXPECT_EQ(b.outerBox(), c.outer);
    TFlashShape* inner = b.makeInner();
    EXPECT_EQ((Box{inner->XMin(), inner->YMin(), inner->XMax(), inner->YMax()}), c.inner);
    TFlashShape* outer = b.makeOuter();
    EXPECT_EQ((Box{outer->XMin(), outer->YMin(), outer->XMax(), outer->YMax()}), c.outer);
  }
}

TEST(GraphicBuilder, FactoryKnowsRectangleAndEllipseInAnyCase) {
  TAdvancedGraphicFactory& f = TAdvancedGraphicFactory::getInstance();
  EXPECT_NE(dynamic_cast<TAdvancedGraphicRectangle*>(f.getBuilder("RECTANGLE").get()), nullptr);
  EXPECT_NE(dynamic_cast<TAdvancedGraphicEllipse*>(f.getBuilder("ellipse").get()), nullptr);
  for (const char* other : {"Polygon", "RoundRectangle", "Arc", "", "Ellipse "}) {
    EXPECT_EQ(f.getBuilder(other), nullptr) << other;
  }

  // The ellipse is made of curves, the rectangle of four lines.
  TFlashMovie movie(0, 0, 800, 600, 12, true);
  auto count = [](const TFlashShape& s, uint8_t type) {
    size_t n = 0;
    for (const auto& r : s.ShapeTag.Edges) n += r->ShapeRecType == type;
    return n;
  };
  auto ellipse = f.getBuilder("Ellipse");
  ellipse->setBox(movie, 100, 50, 0, 0);
  EXPECT_EQ(count(*ellipse->makeInner(), rtCurvedEdge), 8u);
  auto rectangle = f.getBuilder("Rectangle");
  rectangle->setBox(movie, 100, 50, 0, 0);
  TFlashShape* r = rectangle->makeInner();
  EXPECT_EQ(count(*r, rtCurvedEdge), 0u);
  EXPECT_EQ(count(*r, rtStraightEdge), 4u);
}

TEST_F(GraphicTest, PropertiesReachTheirGroups) {
  TSwfAdvancedGraphicElement e;
  const std::pair<const char*, const char*> properties[] = {
      {"width", "30"},         {"Width", "4.5"},          {"Geometry", "ellipse"},  {"rotation", "-90"},
      {"opacity", "50"},       {"FillMode", "Gradient"},  {"background_red", "1"},  {"grad_blue", "7"},
      {"red", "9"},            {"Dashes", "260"},         {"NumEdge", "6"},         {"arcWidth", "2.5"},
      {"angleExtent", "90"},   {"closure", "PIE"},        {"mClicked", "go"},       {"unknown", "x"},
      {"xShear", "-3"},        {"antiAliasing", "false"}, {"Activate", "0"},        {"Cyclic", "false"},
      {"order", "front"},
  };
  for (const auto& [k, v] : properties) e.setProperty(k, v);
  EXPECT_EQ(e.basic().getWidth(), 30);
  EXPECT_EQ(e.stroke().getWidth(), 4.5);
  EXPECT_EQ(e.getGeometry(), "ellipse");
  EXPECT_EQ(e.transform().getRotation(), 65446);
  EXPECT_EQ(e.compositing().getOpacity(), 128);
  EXPECT_EQ(e.fill().getFillMode(), "Gradient");
  EXPECT_EQ(e.fill().getColor(), 0x82E601u);
  EXPECT_EQ(e.fill().getGradColor(), 0x07FFFFu);
  EXPECT_EQ(e.stroke().getColor().R, 9);
  EXPECT_EQ(e.stroke().getDashes(), 4);
  EXPECT_EQ(e.polygon().getNumEdge(), 6);
  EXPECT_EQ(e.roundRectangle().getArcWidth(), 2.5);
  EXPECT_EQ(e.arc().getAngleExtent(), 90);
  EXPECT_EQ(e.arc().getClosure(), "PIE");
  EXPECT_EQ(e.transform().getXShear(), -3);
  EXPECT_FALSE(e.compositing().isAntiAliasing());
  EXPECT_FALSE(e.stroke().isActive());
  EXPECT_FALSE(e.fill().isCyclic());
  // "order" is a transform key, but this element does not hand it on.
  EXPECT_EQ(e.transform().getOrder(), "");
  std::string clicked;
  e.events().getProperty("mClicked", clicked);
  EXPECT_EQ(clicked, "go");

  // A bad value is logged by its group and leaves the field.
  e.setProperty("Width", "thick");
  EXPECT_EQ(e.stroke().getWidth(), 4.5);
  ASSERT_EQ(TWarnErrorLog::getInstance().entries().size(), 1u);
  EXPECT_EQ(TWarnErrorLog::getInstance().entries()[0].message,
            "Konvertierung von key(Width)= value(thick) fehlgeschlagen");
}

TEST_F(GraphicTest, FillModes) {
  struct Case {
    const char* mode;
    uint8_t fillType;
  };
  const Case cases[] = {
      {"Color", 0x00}, {"RoundGradient", 0x12}, {"roundgradient", 0x12},
      {"Gradient", 0x10}, {"GRADIENT", 0x10}, {"Gradiant", 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TFlashMovie movie(0, 0, 800, 600, 12, true);
    auto e = std::make_unique<TSwfAdvancedGraphicElement>();
    for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{
             {"Geometry", "Rectangle"}, {"width", "10"}, {"height", "10"}, {"FillMode", c.mode},
             {"background_red", "10"}, {"background_green", "20"}, {"background_blue", "30"},
             {"grad_red", "40"}, {"grad_green", "50"}, {"grad_blue", "60"}, {"opacity", "50"}}) {
      e->setProperty(k, v);
    }
    e->makeandpplace(movie, nullptr);
    TFlashShape* geo = e->getGeoShape();
    ASSERT_NE(geo, nullptr);
    ASSERT_EQ(geo->ShapeTag.FillStyles.size(), 1u);
    const TSWFFillStyle* fill = geo->ShapeTag.FillStyles[0].get();
    EXPECT_EQ(fill->FillType, c.fillType);
    // Opacity is the engine's: the shape's colours stay opaque.
    EXPECT_FALSE(geo->HasAlpha);
    if (c.fillType == 0) {
      EXPECT_EQ(static_cast<const TSWFColorFill*>(fill)->Color.GetRGBA(), 0xFF1E140Au);
    } else {
      auto* g = const_cast<TSWFGradientFill*>(static_cast<const TSWFGradientFill*>(fill));
      EXPECT_EQ(g->Count, 2);
      EXPECT_EQ(g->GradientColor(1).GetRGBA(), 0xFF1E140Au);
      EXPECT_EQ(g->GradientColor(2).GetRGBA(), 0xFF3C3228u);
    }
  }
}

TEST_F(GraphicTest, OutlineStyleAndDashes) {
  struct Case {
    const char* width;
    const char* dashes;
    const char* opacity;
    uint16_t twips;
    uint8_t dash;
    uint8_t alpha;
    int32_t strokePx;  // the builder's stroke: whole pixels, halves up
  };
  const Case cases[] = {
      {"2.4", "0", "100", 48, 0, 255, 2},
      {"3", "260", "50", 60, 4, 128, 3},  // only the low 8 bits of the dashes count
      {"0.5", "5", "150", 10, 5, 255, 1},  // 150 % is stored as 383; an alpha byte holds 255
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dashes);
    TFlashMovie movie(0, 0, 800, 600, 12, true);
    auto e = std::make_unique<TSwfAdvancedGraphicElement>();
    for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{
             {"Geometry", "Ellipse"}, {"width", "10"}, {"height", "10"}, {"Width", c.width},
             {"Dashes", c.dashes}, {"opacity", c.opacity}, {"red", "1"}, {"green", "2"}, {"blue", "3"}}) {
      e->setProperty(k, v);
    }
    e->makeandpplace(movie, nullptr);
    const TSWFLineStyle& line = e->getLineStyle();
    EXPECT_EQ(line.Width, c.twips);
    EXPECT_EQ(line.Color.GetRGBA(), 0x030201u | uint32_t{c.alpha} << 24);

    TFlashShape* frame = e->getFrameShape();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->ShapeTag.LineStyles.size(), 1u);
    EXPECT_EQ(frame->ShapeTag.LineStyles[0]->Width, c.twips);
    EXPECT_EQ(frame->LineStyleNum, 1);
    EXPECT_TRUE(frame->ShapeTag.FillStyles.empty());
    // 80 x 60 pixels: the outline path lies a whole stroke outside the box.
    EXPECT_EQ((Box{frame->XMin(), frame->YMin(), frame->XMax(), frame->YMax()}),
              (Box{-40 - c.strokePx, -30 - c.strokePx, 40 + c.strokePx, 30 + c.strokePx}));
    // The dash pattern is on the outline; the fill has no line to dash.
    EXPECT_FALSE(e->getGeoShape()->Dashed());
    EXPECT_EQ(frame->Dashed(), c.dash > 0);
    if (c.dash > 0) {
      ASSERT_EQ(frame->ExtLineStyle().Count(), 2u);
      EXPECT_EQ(frame->ExtLineStyle().Items(0), c.dash);
      EXPECT_EQ(frame->ExtLineStyle().Items(1), c.dash);
    }
  }
}

TEST_F(GraphicTest, SpriteStructureAndRegistration) {
  auto e = make({});
  TFlashSprite* sprite = e->getSprite();
  ASSERT_NE(sprite, nullptr);
  EXPECT_FALSE(e->needsMake());
  EXPECT_EQ(e->getDepth(), 2);

  // Inside the element sprite: the geo sprite at depth 2, the frame sprite at 0.
  ASSERT_EQ(sprite->ControlTags().size(), 2u);
  TFlashPlaceObject* geo = placementAt(*sprite, 0);
  TFlashPlaceObject* frame = placementAt(*sprite, 1);
  EXPECT_EQ(geo->Depth(), 2);
  EXPECT_EQ(geo->PlaceTag->Name, "geo");
  EXPECT_EQ(frame->Depth(), 0);
  EXPECT_EQ(frame->PlaceTag->Name, "frame");
  auto* geoSprite = dynamic_cast<TFlashSprite*>(geo->VisualObject);
  auto* frameSprite = dynamic_cast<TFlashSprite*>(frame->VisualObject);
  ASSERT_NE(geoSprite, nullptr);
  ASSERT_NE(frameSprite, nullptr);
  ASSERT_EQ(geoSprite->ControlTags().size(), 1u);
  EXPECT_EQ(placementAt(*geoSprite, 0)->VisualObject, e->getGeoShape());
  EXPECT_EQ(placementAt(*geoSprite, 0)->Depth(), 0);
  ASSERT_EQ(frameSprite->ControlTags().size(), 1u);
  EXPECT_EQ(placementAt(*frameSprite, 0)->VisualObject, e->getFrameShape());
  EXPECT_EQ(placementAt(*frameSprite, 0)->Depth(), 0);

  // Exports and class registrations.
  std::vector<std::pair<std::string, uint16_t>> exports;
  for (const auto& o : movie_.ObjectList()) {
    if (auto* x = dynamic_cast<TSWFExportAssets*>(o.get())) exports.emplace_back(x->Assets[0].Name, x->Assets[0].ID);
  }
  EXPECT_EQ(exports, (std::vector<std::pair<std::string, uint16_t>>{
                         {"S_IntroBox1", sprite->GetCharacterId()},
                         {"S_IntroBox1geo", geoSprite->GetCharacterId()},
                         {"S_IntroBox1frame", frameSprite->GetCharacterId()}}));
  EXPECT_EQ(decode(*geoSprite->InitActions().ActionList), subElementRegistration("S_IntroBox1geo"));
  EXPECT_EQ(decode(*frameSprite->InitActions().ActionList), subElementRegistration("S_IntroBox1frame"));

  // Every character is defined before whatever places it.
  for (const auto& o : movie_.ObjectList()) {
    auto* s = dynamic_cast<TFlashSprite*>(o.get());
    if (!s) continue;
    for (const auto& t : s->ControlTags()) {
      auto* p = dynamic_cast<TFlashPlaceObject*>(t.get());
      if (p) {
        EXPECT_LT(movie_.IndexOfObject(p->VisualObject), movie_.IndexOfObject(s));
      }
    }
  }
  EXPECT_LT(movie_.IndexOfObject(sprite), movie_.IndexOfObject(e->getPlacement()));

  // Removal takes the element's depth off the main timeline.
  e->removeFromMovie(movie_);
  auto* removal = dynamic_cast<TSWFRemoveObject2*>(movie_.Object(movie_.ObjectCount() - 1));
  ASSERT_NE(removal, nullptr);
  EXPECT_EQ(removal->Depth, 2);
}

TEST_F(GraphicTest, FrameScriptHandsOpacityRotationAndColoursToTheEngine) {
  struct Case {
    const char* opacity;
    const char* rotation;
    std::string alphaSent;
    std::string rotationSent;
  };
  const Case cases[] = {
      {"100", "0", "100", "0"},
      {"50", "-90", "50", "-90"},  // stored as 128 and 65446
      {"33", "400", "33", "400"},  // 84 is 32.94 %, sent rounded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opacity);
    TFlashMovie movie(0, 0, 800, 600, 12, true);
    auto e = make(movie, {{"opacity", c.opacity}, {"rotation", c.rotation}, {"dragable", "true"},
                   {"background_red", "10"}, {"background_green", "20"}, {"background_blue", "30"},
                   {"red", "200"}, {"green", "100"}, {"blue", "0"}});
    const Listing expected = concat({
        {R"(Push true 1 "IntroBox1")", "GetVariable", R"(Push "setMovable")", "CallMethod", "Pop"},
        {R"(ConstantPool "IntroBox1" "setAlpha" "setInitialRotation")"},
        call(c.alphaSent, 1),
        call(c.rotationSent, 2),
        colourCalls("IntroBox1.geo", 10, 20, 30),
        colourCalls("IntroBox1.frame", 200, 100, 0),
    });
    EXPECT_EQ(decode(*movie.FrameActions().ActionList), expected);
  }
}

TEST_F(GraphicTest, OtherGeometriesAreSnapshots) {
  TNonParsedInfo::getInstance().setValue("VazDirPath", "/nonexistent-vaz-dir/");
  auto e = make({{"Geometry", "Polygon"}, {"dragable", "true"}});
  // Registered and placed as a picture rectangle, no geo or frame sprites.
  ASSERT_NE(e->getSprite(), nullptr);
  EXPECT_EQ(e->getGeoShape(), nullptr);
  ASSERT_EQ(e->getSprite()->ControlTags().size(), 1u);
  EXPECT_NE(dynamic_cast<TFlashShape*>(placementAt(*e->getSprite(), 0)->VisualObject), nullptr);
  EXPECT_EQ(decode(*movie_.FrameActions().ActionList),
            (Listing{R"(Push true 1 "IntroBox1")", "GetVariable", R"(Push "setMovable")", "CallMethod", "Pop"}));
  ASSERT_EQ(TWarnErrorLog::getInstance().entries().size(), 1u);
  EXPECT_EQ(TWarnErrorLog::getInstance().entries()[0].message,
            "Snapshot-Bild nicht gefunden: /nonexistent-vaz-dir/vaz_img_vaz/Intro_ses_Box1.png");
}

TEST_F(GraphicTest, EachMadeElementRaisesTheProgressOnce) {
  make({});
  EXPECT_EQ(host_.lastPosition, 1);
  TNonParsedInfo::getInstance().setValue("VazDirPath", "/nonexistent-vaz-dir/");
  make({{"Geometry", "Arc"}});
  EXPECT_EQ(host_.lastPosition, 2);
}

TEST_F(GraphicTest, MovieWithShapesWritesAndReadsBack) {
  make({{"FillMode", "RoundGradient"}, {"Dashes", "3"}});
  auto e2 = std::make_unique<TSwfAdvancedGraphicElement>();
  for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{
           {"slide", "Intro"}, {"name", "Oval"}, {"Geometry", "ellipse"}, {"x", "50"}, {"width", "20"},
           {"height", "10"}, {"opacity", "40"}, {"FillMode", "Gradient"}}) {
    e2->setProperty(k, v);
  }
  e2->makeandpplace(movie_, nullptr);
  movie_.ShowFrame();
  movie_.MakeStream();
  TMemoryStream out;
  movie_.SaveToStream(out);

  TMemoryStream in(out.Data());
  TSWFStreamReader reader(in);
  reader.ParseTags(true, true);
  size_t sprites = 0, shapes = 0, initActions = 0;
  for (size_t i = 0; i < reader.TagCount(); ++i) {
    const TSWFTagInfo& tag = reader.TagInfo(i);
    sprites += tag.TagID == 39;
    shapes += tag.TagID == 22 || tag.TagID == 32;
    initActions += tag.TagID == 59;
    EXPECT_NE(tag.TagID, 240) << "tag " << i << " did not parse";
  }
  EXPECT_EQ(sprites, 6u);
  EXPECT_EQ(shapes, 4u);
  EXPECT_EQ(initActions, 6u);
}
