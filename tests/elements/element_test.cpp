// The element base: depths, the pixel box, the registration and placement
// code, and the snapshot picture. Scripts are written to bytes and read back,
// so they are checked as the player decodes them.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "behaviours/behaviour.h"
#include "builder/image.h"
#include "builder/movie.h"
#include "builder/script.h"
#include "builder/shape.h"
#include "builder/sprite.h"
#include "common/log.h"
#include "common/settings.h"
#include "elements/element.h"
#include "elements/graphic.h"
#include "swf/actions.h"
#include "swf/bits.h"
#include "swf/controls.h"
#include "swf/errors.h"
#include "swf/stream.h"
#include "tests/support/elementrun.h"
#include "tests/support/listing.h"
#include "tests/support/testdir.h"

namespace fs = std::filesystem;

namespace {



Listing frameScript(TFlashMovie& movie) {
  return movie.HasFrameActions() ? decode(*movie.FrameActions().ActionList) : Listing{};
}

// An element kind with nothing of its own: the base's pixel box, then the
// common registration.
class TPlainElement : public TSwfElement {
 public:
  void makeandpplace(TFlashMovie& movie, TSwfMovie* timeline) override {
    TSwfElement::makeandpplace(movie, timeline);
    registerAndPlace(movie);
  }
  void removeFromMovie(TFlashMovie& movie) override { movie.RemoveObject(depth_); }
};

// The plain element with its flash script after the registration.
class TScriptedElement : public TPlainElement {
 public:
  void makeandpplace(TFlashMovie& movie, TSwfMovie* timeline) override {
    TPlainElement::makeandpplace(movie, timeline);
    runFlashScript(movie);
  }
};

// An element whose making is the snapshot picture.
class TSnapshotElement : public TSwfElement {
 public:
  void makeandpplace(TFlashMovie& movie, TSwfMovie* timeline) override {
    TSwfElement::makeandpplace(movie, timeline);
    makeSnapshot(movie);
  }
  void removeFromMovie(TFlashMovie& movie) override { movie.RemoveObject(depth_); }
};

// Leaves a recognisable trace in the frame script when it is made.
class TTraceBehaviour : public TBehaviour {
 public:
  void make(const std::string& elementName, uint8_t order, const std::string& value, TFlashMovie& movie) override {
    movie.FrameActions().Push({elementName + "/" + std::to_string(order) + "/" + value}, {ptString});
    movie.FrameActions().Trace();
  }
};

using ElementTest = TElementTest;

}  // namespace

TEST_F(ElementTest, DepthsRunOutInsteadOfWrapping) {
  for (uint32_t depth = 2; depth <= 0xFFFF; ++depth) ASSERT_EQ(TSwfElement::nextDepth(), depth);
  EXPECT_THROW(TSwfElement::nextDepth(), ESWFCapacityError);
  EXPECT_THROW(TSwfElement::nextDepth(), ESWFCapacityError) << "stays used up";
}

TEST_F(ElementTest, DepthsComeFromOneCounterStartingAtTwo) {
  EXPECT_EQ(TSwfElement::nextDepth(), 2);
  EXPECT_EQ(TSwfElement::nextDepth(), 3);

  // A plain element takes one depth; a snapshot one a second for its shape.
  // (Its working bitmap goes nowhere rather than into the current folder.)
  TNonParsedInfo::getInstance().setValue("VazDirPath", "/nonexistent-vaz-dir/");
  auto a = newElement<TPlainElement>("S", "A");
  auto b = newElement<TSnapshotElement>("S", "B");
  auto c = newElement<TPlainElement>("S", "C");
  a->makeandpplace(movie_, nullptr);
  b->makeandpplace(movie_, nullptr);
  c->makeandpplace(movie_, nullptr);
  EXPECT_EQ(a->getDepth(), 4);
  EXPECT_EQ(b->getDepth(), 5);
  EXPECT_EQ(b->getSprite()->ControlTags().size(), 1u);
  EXPECT_EQ(static_cast<TFlashPlaceObject*>(b->getSprite()->ControlTags()[0].get())->Depth(), 6);
  EXPECT_EQ(c->getDepth(), 7);
  EXPECT_EQ(a->getPlacement()->Depth(), 4);
  EXPECT_EQ(c->getPlacement()->Depth(), 7);
}

TEST_F(ElementTest, PixelBoxFromPercentages) {
  struct Case {
    const char *x, *y, *width, *height;
    int16_t xPx, yPx;
    uint16_t widthPx, heightPx;
  };
  const Case cases[] = {
      {"10", "20", "50", "25", 80, 120, 400, 150},
      {"0", "0", "12.5", "12.5", 0, 0, 100, 75},  // 12.5 % of 800 and of 600
      {"0.0625", "0", "0.0625", "0", 1, 0, 1, 0},  // half pixels round up
      {"-200", "-10", "-5", "1E6", -1600, -60, 0, 65535},  // held inside the 16-bit fields
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.x) + " " + c.y + " " + c.width + " " + c.height);
    auto e = newElement<TPlainElement>("S", "E", {{"x", c.x}, {"y", c.y}, {"width", c.width}, {"height", c.height}});
    e->TSwfElement::makeandpplace(movie_, nullptr);
    EXPECT_EQ(e->getStageWidth(), 800);
    EXPECT_EQ(e->getStageHeight(), 600);
    EXPECT_EQ(e->getXPx(), c.xPx);
    EXPECT_EQ(e->getYPx(), c.yPx);
    EXPECT_EQ(e->getWidthPx(), c.widthPx);
    EXPECT_EQ(e->getHeightPx(), c.heightPx);
  }

  // 12.5 % of a 100-pixel stage is 12.5 pixels, which rounds up to 13.
  TFlashMovie small(0, 0, 100, 100, 12, true);
  auto e = newElement<TPlainElement>("S", "E", {{"width", "12.5"}});
  e->TSwfElement::makeandpplace(small, nullptr);
  EXPECT_EQ(e->getWidthPx(), 13);
}

TEST_F(ElementTest, RegistrationExportAndPlacement) {
  auto e = newElement<TPlainElement>("Intro", "Box1", {{"x", "10"}, {"y", "20"}, {"width", "50"}, {"height", "25"}});
  EXPECT_EQ(e->getFullName(), "IntroBox1");
  e->makeandpplace(movie_, nullptr);

  // Sprite, export under "S_" + full name, placement: in that order.
  TFlashSprite* sprite = e->getSprite();
  ASSERT_NE(sprite, nullptr);
  const int spriteAt = movie_.IndexOfObject(sprite);
  auto* exported = dynamic_cast<TSWFExportAssets*>(movie_.Object(spriteAt + 1));
  ASSERT_NE(exported, nullptr);
  ASSERT_EQ(exported->Assets.size(), 1u);
  EXPECT_EQ(exported->Assets[0].Name, "S_IntroBox1");
  EXPECT_EQ(exported->Assets[0].ID, sprite->GetCharacterId());
  EXPECT_EQ(movie_.Object(spriteAt + 2), e->getPlacement());

  // Instance name is the full name; the origin is the box centre (280, 195).
  const TSWFPlaceObject2& place = *e->getPlacement()->PlaceTag;
  EXPECT_EQ(place.Name, "IntroBox1");
  EXPECT_EQ(place.CharacterId, sprite->GetCharacterId());
  ASSERT_NE(place.MatrixPtr(), nullptr);
  EXPECT_EQ(place.MatrixPtr()->TranslateX, 280 * 20);
  EXPECT_EQ(place.MatrixPtr()->TranslateY, 195 * 20);

  // Object.registerClass("S_IntroBox1", Element) in the sprite's init script.
  ASSERT_TRUE(sprite->HasInitActions());
  EXPECT_EQ(decode(*sprite->InitActions().ActionList),
            (Listing{R"(Push "Element")", "GetVariable", R"(Push "S_IntroBox1" 2 "Object")", "GetVariable",
                     R"(Push "registerClass")", "CallMethod", "Pop"}));
  // Not dragable: nothing in the frame.
  EXPECT_EQ(frameScript(movie_), Listing{});
}

TEST_F(ElementTest, DragableElementCallsSetMovableBeforeItsBehaviours) {
  TTraceBehaviour first, second;
  auto e = newElement<TPlainElement>("Intro", "Box1", {{"dragable", "TRUE"}});
  e->attachBehaviour(&first, 3, "v");
  e->attachBehaviour(&second, 0, "");
  e->makeandpplace(movie_, nullptr);
  EXPECT_EQ(frameScript(movie_),
            (Listing{R"(Push true 1 "IntroBox1")", "GetVariable", R"(Push "setMovable")", "CallMethod", "Pop",
                     R"(Push "IntroBox1/3/v")", "Trace", R"(Push "IntroBox1/0/")", "Trace"}));

  // "1" is not true for dragable.
  TFlashMovie other(0, 0, 800, 600, 12, true);
  auto f = newElement<TPlainElement>("Intro", "Box2", {{"dragable", "1"}});
  f->makeandpplace(other, nullptr);
  EXPECT_EQ(frameScript(other), Listing{});
}

TEST_F(ElementTest, FlashScriptGetsTheElementsSlideStageAndSize) {
  // The element is 10 % x 20 % of 800 x 600: the end centre of an x
  // animation is 800 x 50 % + 80 / 2.
  auto e = newElement<TScriptedElement>("S1", "Btn", {{"width", "10"}, {"height", "20"},
                                                   {"FlashScript", "script mClicked\nanimate $thisSlide Box x current 50 10\nend"}});
  e->makeandpplace(movie_, nullptr);
  const Listing script = frameScript(movie_);
  ASSERT_EQ(script.size(), 23u);
  EXPECT_EQ(script[0], R"(ConstantPool "slide_name" "S1" "bev_0" "EVENT_MCLICKED" "S1Btn" "LinkedActionList")");
  EXPECT_EQ(script[12], R"(Push 10 440 -1 "PROPERTY_X")");
  EXPECT_EQ(script[14], R"(Push "S1Box")");

  // Without a script nothing is written.
  TFlashMovie other(0, 0, 800, 600, 12, true);
  newElement<TScriptedElement>("S1", "Plain")->makeandpplace(other, nullptr);
  EXPECT_EQ(frameScript(other), Listing{});
}

TEST_F(ElementTest, DocumentPathsUseThePresentationDirectory) {
  TNonParsedInfo& info = TNonParsedInfo::getInstance();
  info.setValue("VazDirPath", "/data/show/");
  EXPECT_EQ(resolveDocumentPath("pics\\a.png"), "/data/show/pics/a.png");
  EXPECT_EQ(resolveDocumentPath("/abs/a.png"), "/abs/a.png");
  EXPECT_EQ(snapshotPicturePath("S1", "Note"), "/data/show/vaz_img_vaz/S1_ses_Note.png");
  EXPECT_EQ(workingBitmapPath(), "/data/show/ausgabe.bmp");
  // Names that would climb out of the picture directory find no picture.
  EXPECT_EQ(snapshotPicturePath("..\\..\\etc\\", "x"), "");
  EXPECT_EQ(snapshotPicturePath("S1", "a/../../b"), "");
  EXPECT_EQ(snapshotPicturePath("S1", "..Note"), "/data/show/vaz_img_vaz/S1_ses_..Note.png");

  info.setValue("VazDirPath", "/data/show");  // without its separator
  EXPECT_EQ(workingBitmapPath(), "/data/show/ausgabe.bmp");
  info.setValue("VazDirPath", "C:\\P\\");
  EXPECT_EQ(workingBitmapPath(), "C:/P/ausgabe.bmp");
  info.clear();
  EXPECT_EQ(snapshotPicturePath("S1", "Note"), "vaz_img_vaz/S1_ses_Note.png");
}

// ---- snapshot pictures ----------------------------------------------------------------------

namespace {

class SnapshotTest : public ElementTest {
 protected:
  void SetUp() override {
    ElementTest::SetUp();
    dir_ = freshTestDir("vaz_snapshot");
    fs::create_directories(dir_ / "vaz_img_vaz");
    TNonParsedInfo::getInstance().setValue("VazDirPath", dir_.string() + "/");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    ElementTest::TearDown();
  }

  // A w x h RGBA picture, left half opaque red, right half half-transparent blue.
  void writePng(const std::string& name, uint32_t w, uint32_t h) {
    std::vector<uint8_t> pixels(size_t{w} * h * 4);
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        uint8_t* p = &pixels[(size_t{y} * w + x) * 4];
        if (x < w / 2) {
          p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
        } else {
          p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 128;
        }
      }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGBA;
    const std::string path = (dir_ / "vaz_img_vaz" / name).string();
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) << path;
  }

  // The rectangle the snapshot is drawn on (the only shape of the element sprite).
  TFlashShape* snapshotShape(const TSwfElement& e) {
    const auto& tags = e.getSprite()->ControlTags();
    if (tags.size() != 1) return nullptr;
    auto* place = dynamic_cast<TFlashPlaceObject*>(tags[0].get());
    return place ? dynamic_cast<TFlashShape*>(place->VisualObject) : nullptr;
  }

  std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    for (const auto& e : TWarnErrorLog::getInstance().entries()) lines.push_back(e.message);
    return lines;
  }

  // Made, exported, registered and placed, whatever became of the picture.
  void expectRegistered(const TSwfElement& e) {
    ASSERT_NE(e.getSprite(), nullptr);
    EXPECT_TRUE(e.getSprite()->HasInitActions());
    EXPECT_EQ(e.getPlacement()->PlaceTag->Name, e.getFullName());
    bool exported = false;
    for (auto* x : objectsOf<TSWFExportAssets>(movie_)) exported |= x->Assets[0].Name == e.getLinkageName();
    EXPECT_TRUE(exported);
  }

  fs::path dir_;
};

}  // namespace

TEST_F(SnapshotTest, PictureFromTheImageDirectoryFillsTheBox) {
  writePng("S1_ses_Note.png", 6, 4);
  auto e = newElement<TSnapshotElement>("S1", "Note", {{"width", "5"}, {"height", "5"}});  // 40 x 30
  e->makeandpplace(movie_, nullptr);
  expectRegistered(*e);
  EXPECT_EQ(logLines(), std::vector<std::string>{});

  // The picture went through the working bitmap into a lossless image with alpha.
  EXPECT_TRUE(fs::exists(dir_ / "ausgabe.bmp"));
  auto images = objectsOf<TFlashImage>(movie_);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0]->Width(), 6);
  EXPECT_EQ(images[0]->Height(), 4);
  EXPECT_TRUE(images[0]->HasAlpha());

  // The box is centred on the sprite's origin and stretched over by the bitmap.
  TFlashShape* shape = snapshotShape(*e);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->XMin(), -20);
  EXPECT_EQ(shape->YMin(), -15);
  EXPECT_EQ(shape->XMax(), 20);
  EXPECT_EQ(shape->YMax(), 15);
  ASSERT_EQ(shape->ShapeTag.FillStyles.size(), 1u);
  auto* fill = dynamic_cast<TSWFImageFill*>(shape->ShapeTag.FillStyles[0].get());
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->FillType, 0x41);
  EXPECT_EQ(fill->BitmapId, images[0]->GetCharacterId());
  // Definitions stand before their users.
  EXPECT_LT(movie_.IndexOfObject(images[0]), movie_.IndexOfObject(shape));
  EXPECT_LT(movie_.IndexOfObject(shape), movie_.IndexOfObject(e->getSprite()));
}

TEST_F(SnapshotTest, MissingDamagedOrEscapingPictureLeavesATransparentBox) {
  {
    std::ofstream bad(dir_ / "vaz_img_vaz" / "S1_ses_Bad.png", std::ios::binary);
    bad << "\x89PNG\r\n\x1a\n this is no picture";
  }
  struct Case {
    const char* slide;
    const char* name;
    std::string logged;
  };
  const std::string pictures = dir_.string() + "/vaz_img_vaz/";
  const Case cases[] = {
      {"S1", "Gone", "Snapshot-Bild nicht gefunden: " + pictures + "S1_ses_Gone.png"},
      {"S1", "Bad", "Snapshot-Bild nicht lesbar: " + pictures + "S1_ses_Bad.png"},
      {"\\..\\", "Bad", "Snapshot-Bild ausserhalb von vaz_img_vaz abgelehnt: \\..\\_ses_Bad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TWarnErrorLog::getInstance().clear();
    TFlashMovie movie(0, 0, 800, 600, 12, true);
    auto e = newElement<TSnapshotElement>(c.slide, c.name, {{"width", "10"}, {"height", "10"}});
    e->makeandpplace(movie, nullptr);
    ASSERT_NE(e->getSprite(), nullptr);
    EXPECT_EQ(e->getPlacement()->PlaceTag->Name, e->getFullName());
    EXPECT_TRUE(e->getSprite()->HasInitActions());
    EXPECT_EQ(objectsOf<TFlashImage>(movie).size(), 0u);

    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, c.logged.size()), c.logged);

    TFlashShape* shape = snapshotShape(*e);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->Width(), 80);
    ASSERT_EQ(shape->ShapeTag.FillStyles.size(), 1u);
    auto* fill = dynamic_cast<TSWFColorFill*>(shape->ShapeTag.FillStyles[0].get());
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->Color.GetRGBA(), 0u);
    EXPECT_TRUE(shape->HasAlpha);
  }
}

TEST_F(SnapshotTest, UnwritableWorkingBitmapIsLoggedAndTheElementStays) {
  writePng("S1_ses_Note.png", 2, 2);
  fs::create_directories(dir_ / "ausgabe.bmp");  // a directory where the file should go
  auto e = newElement<TSnapshotElement>("S1", "Note", {{"width", "10"}, {"height", "10"}});
  e->makeandpplace(movie_, nullptr);
  expectRegistered(*e);
  // As with an image element: without its working bitmap the box stays empty.
  EXPECT_TRUE(objectsOf<TFlashImage>(movie_).empty());
  ASSERT_EQ(logLines().size(), 1u);
  EXPECT_EQ(logLines()[0].rfind("Arbeitsbild nicht verwendbar: " + (dir_ / "ausgabe.bmp").string(), 0), 0u);
}
