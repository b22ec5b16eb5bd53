// The button element (face, outline, the three button records, depths,
// rotation) and the rich-text element drawn as the authoring tool's picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "behaviours/behaviour.h"
#include "builder/font.h"
#include "builder/image.h"
#include "builder/shape.h"
#include "builder/sprite.h"
#include "common/settings.h"
#include "elements/button.h"
#include "picture_fixtures.h"
#include "swf/buttons.h"
#include "swf/controls.h"
#include "swf/shapes.h"
#include "tests/support/elementrun.h"

namespace fs = std::filesystem;
using namespace pictures;

namespace {

struct Placed {
  TFlashVisualObject* object;
  uint16_t depth;
};

std::vector<Placed> placements(const TFlashSprite& sprite) {
  std::vector<Placed> placed;
  for (const auto& tag : sprite.ControlTags()) {
    if (auto* p = dynamic_cast<TFlashPlaceObject*>(tag.get())) placed.push_back({p->VisualObject, p->Depth()});
  }
  return placed;
}

class ButtonTest : public TElementTest {
 protected:
  // 80 x 60 pixels on the 800 x 600 stage.
  std::unique_ptr<TSwfButtonElement> make(const TProperties& properties) {
    auto e = newElement<TSwfButtonElement>("S1", "Go", withProperties({{"width", "10"}, {"height", "10"}}, properties));
    e->makeandpplace(movie_, nullptr);
    return e;
  }

  TQuietPlatform platform_;
  TMainForm form_{platform_};
};

}  // namespace

TEST_F(ButtonTest, WithoutPropertiesAGreyFaceWithAThinBlackOutlineThatGrowsUnderTheMouse) {
  auto e = make({});
  EXPECT_FALSE(e->needsMake());
  EXPECT_EQ(e->getCaption(), nullptr);

  // The face: the element's box centred on the origin, grey, outlined 2 twips black.
  TFlashShape* shape = e->getShape();
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->XMin(), -40);
  EXPECT_EQ(shape->YMin(), -30);
  EXPECT_EQ(shape->XMax(), 40);
  EXPECT_EQ(shape->YMax(), 30);
  ASSERT_EQ(shape->ShapeTag.FillStyles.size(), 1u);
  auto* fill = dynamic_cast<TSWFColorFill*>(shape->ShapeTag.FillStyles[0].get());
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->Color.GetRGBA(), 0xFFCCCCCCu);
  ASSERT_EQ(shape->ShapeTag.LineStyles.size(), 1u);
  EXPECT_EQ(shape->ShapeTag.LineStyles[0]->Width, 2);
  EXPECT_EQ(shape->ShapeTag.LineStyles[0]->Color.GetRGBA(), 0xFF000000u);

  // Depths: the shape in the face sprite, the element sprite, the button in it.
  ASSERT_NE(e->getFace(), nullptr);
  const std::vector<Placed> face = placements(*e->getFace());
  ASSERT_EQ(face.size(), 1u);
  EXPECT_EQ(face[0].object, shape);
  EXPECT_EQ(face[0].depth, 2);
  EXPECT_EQ(e->getDepth(), 3);
  const std::vector<Placed> inner = placements(*e->getSprite());
  ASSERT_EQ(inner.size(), 1u);
  EXPECT_EQ(inner[0].object, e->getButton());
  EXPECT_EQ(inner[0].depth, 4);
  EXPECT_EQ(e->getButtonPlacement()->Depth(), 4);
  EXPECT_EQ(e->getPlacement()->PlaceTag->Name, "S1Go");

  // A DefineButton2, no menu: hit area the shape, up the face, over and down the face 10 % larger.
  TFlashButton* button = e->getButton();
  ASSERT_NE(button, nullptr);
  auto* tag = dynamic_cast<TSWFDefineButton2*>(button->ButtonTag.get());
  ASSERT_NE(tag, nullptr);
  EXPECT_FALSE(tag->TrackAsMenu);
  ASSERT_EQ(tag->ButtonRecords.size(), 3u);
  const struct {
    uint8_t states;
    uint16_t id;
    float scale;
  } want[] = {{bsHitTest, shape->GetCharacterId(), 1.0f},
              {bsUp, e->getFace()->GetCharacterId(), 1.0f},
              {bsOver | bsDown, e->getFace()->GetCharacterId(), 1.1f}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TSWFButtonRecord& r = *tag->ButtonRecords[i];
    EXPECT_EQ(r.States, want[i].states);
    EXPECT_EQ(r.CharacterId, want[i].id);
    EXPECT_EQ(r.Depth, 1);
    const TSWFMatrix* m = r.FindMatrix();
    const float sx = m && m->HasScale ? m->GetScaleX() : 1.0f;
    const float sy = m && m->HasScale ? m->GetScaleY() : 1.0f;
    EXPECT_NEAR(sx, want[i].scale, 1e-4);
    EXPECT_NEAR(sy, want[i].scale, 1e-4);
  }
  // Definitions before their users.
  EXPECT_LT(movie_.IndexOfObject(shape), movie_.IndexOfObject(e->getFace()));
  EXPECT_LT(movie_.IndexOfObject(e->getFace()), movie_.IndexOfObject(button));
  EXPECT_LT(movie_.IndexOfObject(button), movie_.IndexOfObject(e->getSprite()));
  // A button runs no flash script of its own and is not dragable: nothing in the frame.
  EXPECT_FALSE(movie_.HasFrameActions());
}

TEST_F(ButtonTest, CaptionCentredSevenPixelsAboveTheCentreInTheFace) {
  auto e = make({{"text", "Zurück"}, {"fontSize", "12"}});
  TFlashText* caption = e->getCaption();
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->OriginX, 0);
  EXPECT_EQ(caption->OriginY, -7 * 20);
  EXPECT_EQ(caption->Align, TFlashText::alCenter);
  EXPECT_TRUE(caption->NoSelect);
  EXPECT_EQ(caption->TextColor.GetRGBA(), 0xFF000000u);
  EXPECT_EQ(caption->CodePoints(), U"Zurück");
  ASSERT_NE(caption->Font, nullptr);
  EXPECT_EQ(caption->Font->Name, "Arial");
  EXPECT_EQ(caption->Font->Size, 320);  // 12 points: 16 pixels

  // Depths: shape and caption in the face, then the element sprite, then the button.
  const std::vector<Placed> face = placements(*e->getFace());
  ASSERT_EQ(face.size(), 2u);
  EXPECT_EQ(face[0].object, e->getShape());
  EXPECT_EQ(face[0].depth, 2);
  EXPECT_EQ(face[1].object, caption);
  EXPECT_EQ(face[1].depth, 3);
  EXPECT_EQ(e->getDepth(), 4);
  EXPECT_EQ(e->getButtonPlacement()->Depth(), 5);
  // The caption grows with the face: it is part of the sprite the over and down states show.
  auto* tag = dynamic_cast<TSWFDefineButton2*>(e->getButton()->ButtonTag.get());
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->ButtonRecords.at(2)->CharacterId, e->getFace()->GetCharacterId());
}

TEST_F(ButtonTest, CaptionsOfOneSizeShareTheirFontUnlessTheMovieIsClassic) {
  for (bool compact : {true, false}) {
    TFlashMovie movie{0, 0, 800, 600, 12, true};
    movie.Compact = compact;
    std::vector<std::unique_ptr<TSwfButtonElement>> buttons;
    const std::pair<const char*, const char*> captions[] = {{"Weiter", "12"}, {"Zurück", "12"}, {"Menü", "16"}};
    for (const auto& [text, size] : captions) {
      auto e = std::make_unique<TSwfButtonElement>();
      e->setProperty("slide", "S1");
      e->setProperty("name", text);
      e->setProperty("text", text);
      e->setProperty("fontSize", size);
      e->makeandpplace(movie, nullptr);
      ASSERT_NE(e->getCaption(), nullptr);
      buttons.push_back(std::move(e));
    }
    TFlashFont* first = buttons[0]->getCaption()->Font;
    EXPECT_EQ(buttons[1]->getCaption()->Font == first, compact);
    EXPECT_NE(buttons[2]->getCaption()->Font, first);  // another size
    EXPECT_EQ(movie.FontList.Count(), compact ? 2u : 3u);
    // A shared font holds what both its captions need, and stands before them.
    for (char32_t c : std::u32string(U"Weiter")) EXPECT_NE(first->CharInfoByCodePoint(c), nullptr);
    for (char32_t c : std::u32string(U"Zuück")) EXPECT_EQ(first->CharInfoByCodePoint(c) != nullptr, compact);
    for (const auto& e : buttons) {
      EXPECT_LT(movie.IndexOfObject(e->getCaption()->Font), movie.IndexOfObject(e->getCaption()));
    }
  }
}

TEST_F(ButtonTest, ColoursOutlineAndRotationFromTheProperties) {
  auto e = make({{"background_red", "10"}, {"background_green", "20"}, {"background_blue", "30"},
                 {"red", "200"}, {"green", "100"}, {"blue", "50"}, {"Width", "3.6"}, {"rotation", "90"},
                 {"Geometry", "Ellipse"}, {"FlashScript", "hide $thisSlide Go"}});
  auto* fill = dynamic_cast<TSWFColorFill*>(e->getShape()->ShapeTag.FillStyles.at(0).get());
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->Color.GetRGBA(), 0xFF1E140Au);
  // The stroke width is taken as twips, not pixels: 3.6 gives 4 twips.
  EXPECT_EQ(e->getShape()->ShapeTag.LineStyles.at(0)->Width, 4);
  EXPECT_EQ(e->getShape()->ShapeTag.LineStyles.at(0)->Color.GetRGBA(), 0xFF3264C8u);
  // The face stays a rectangle whatever the geometry says.
  EXPECT_EQ(e->getGeometry(), "Ellipse");
  EXPECT_EQ(e->getShape()->XMin(), -40);
  const TSWFMatrix& m = e->getPlacement()->PlaceTag->Matrix();
  EXPECT_NEAR(m.GetScaleX(), 0.0, 1e-3);
  EXPECT_NEAR(m.GetSkewX(), -1.0, 1e-3);
  EXPECT_FALSE(movie_.HasFrameActions());
}

class XTextTest : public ButtonTest {
 protected:
  void SetUp() override {
    ButtonTest::SetUp();
    dir_ = fs::path(VAZ_BINARY_DIR) / testDirectory("xtext_element_test");
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "vaz_img_vaz");
    TNonParsedInfo::getInstance().setValue("VazDirPath", dir_.string() + "/");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    ButtonTest::TearDown();
  }
  fs::path dir_;
};

TEST_F(XTextTest, ShowsTheAuthoringToolsPictureOfTheText) {
  ASSERT_TRUE(writePng((dir_ / "vaz_img_vaz" / "S1_ses_Note.png").string(), 4, 2,
                       [](uint32_t, uint32_t, uint32_t, uint32_t) -> uint32_t { return 0xFF204060; }));
  TSwfXText note;
  for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
           {"slide", "S1"}, {"name", "Note"}, {"width", "10"}, {"height", "5"}, {"opacity", "40"}}) {
    note.setProperty(k, v);
  }
  EXPECT_EQ(note.compositing().getOpacity(), 102);
  EXPECT_TRUE(note.needsMake());
  note.makeandpplace(movie_, nullptr);
  EXPECT_EQ(logLines(), std::vector<std::string>{});
  ASSERT_NE(note.getSprite(), nullptr);
  EXPECT_EQ(note.getPlacement()->PlaceTag->Name, "S1Note");
  const auto images = objectsOf<TFlashImage>(movie_);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->Width(), 4);
  EXPECT_FALSE(images[0]->IsJPEG());
  const std::vector<Placed> inner = placements(*note.getSprite());
  ASSERT_EQ(inner.size(), 1u);
  auto* shape = dynamic_cast<TFlashShape*>(inner[0].object);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->XMax(), 40);
  EXPECT_EQ(shape->YMax(), 15);

  // Without its picture: an invisible box, and the file named in the log.
  TSwfXText gone;
  gone.setProperty("slide", "S1");
  gone.setProperty("name", "Gone");
  gone.makeandpplace(movie_, nullptr);
  ASSERT_NE(gone.getSprite(), nullptr);
  ASSERT_EQ(logLines().size(), 1u);
  EXPECT_NE(logLines()[0].find("S1_ses_Gone.png"), std::string::npos);
}
