// How the making of a presentation grows with its size: doubling the
// elements may at most about double the work of the hot paths, counted in
// steps (never timed), and a presentation larger than the old limit of
// character ids is made completely.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "builder/movie.h"
#include "common/log.h"
#include "common/settings.h"
#include "elements/element.h"
#include "elements/graphic.h"
#include "movie/swfmovie.h"
#include "builder/sprite.h"
#include "swf/controls.h"

namespace {

// One slide per frame, perSlide shapes each, the way the generated
// benchmark presentations look.
std::unique_ptr<TSwfMovie> makeDeck(uint16_t slides, int perSlide, bool compact) {
  auto timeline = std::make_unique<TSwfMovie>();
  timeline->createMovie(1024, 768, 12);
  timeline->getFlashMovie()->Compact = compact;
  timeline->extendTimeLine(1, slides);
  for (uint16_t s = 1; s <= slides; ++s) {
    for (int e = 0; e < perSlide; ++e) {
      auto element = std::make_unique<TSwfAdvancedGraphicElement>();
      element->setProperty("slide", "S" + std::to_string(s));
      element->setProperty("name", "E" + std::to_string(e));
      element->setProperty("Geometry", e % 2 ? "Ellipse" : "Rectangle");
      element->setProperty("x", std::to_string(e * 3));
      element->setProperty("y", std::to_string(e * 2));
      element->setProperty("width", std::to_string(5 + e % 7));
      element->setProperty("height", std::to_string(4 + e % 5));
      element->setProperty("FillMode", e % 3 ? "Color" : "Gradient");
      element->setProperty("Width", std::to_string(e % 4));
      if (e % 7 == 0) element->setProperty("Dashes", "4");
      timeline->addObject(s, 1, false, std::move(element));
    }
  }
  return timeline;
}

class ScaleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TSwfElement::resetDepthCounter();
    TNonParsedInfo::getInstance().clear();
  }
  void TearDown() override { TWarnErrorLog::getInstance().clear(); }

  // Search steps of the builder plus the objects it holds: the work of
  // building the object list.
  static uint64_t work(TSwfMovie& timeline) {
    TWarnErrorLog::getInstance().clear();
    timeline.writeFrames();
    const TFlashMovie& movie = *timeline.getFlashMovie();
    return movie.SearchSteps + movie.ObjectCount();
  }
};

}  // namespace

TEST_F(ScaleTest, DoublingTheElementsAtMostDoublesTheWork) {
  // Shapes with their fill and outline clips (classic) and without (compact).
  for (bool compact : {false, true}) {
    auto small = makeDeck(20, 25, compact);
    auto large = makeDeck(40, 25, compact);
    const uint64_t a = work(*small), b = work(*large);
    EXPECT_LE(static_cast<double>(b), 2.5 * static_cast<double>(a)) << "compact " << compact << ": " << a << " -> " << b;
    // Every definition that a sprite uses stands before it from the start,
    // or moves a short way: no step searches the whole list.
    EXPECT_LT(large->getFlashMovie()->SearchSteps, 20u * 40 * 25) << "compact " << compact;
  }
}

TEST_F(ScaleTest, ShapesThatNothingRecoloursTakeThreeIdsEach) {
  // 20,000 shapes with their clips would need 100,000 ids; drawn straight
  // into their element sprites they fit.
  auto deck = makeDeck(800, 25, true);
  const uint16_t before = deck->getFlashMovie()->NextCharacterId;
  deck->writeFrames();
  const TFlashMovie& movie = *deck->getFlashMovie();
  EXPECT_EQ(movie.NextCharacterId - before, 3 * 800 * 25);
  EXPECT_EQ(movie.FramesCount, 800);
  size_t placed = 0;
  for (const auto& object : movie.ObjectList()) placed += dynamic_cast<const TFlashPlaceObject*>(object.get()) ? 1 : 0;
  EXPECT_EQ(placed, 800u * 25) << "every element on its slide";
  EXPECT_EQ(TWarnErrorLog::getInstance().getLogText().find("nicht erstellt"), std::string::npos);
}
