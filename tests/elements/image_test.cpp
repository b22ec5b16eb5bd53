// The image element: each picture kind on its box, the working files, a
// picture that cannot be used, the document's picture paths, depths and
// rotation.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "behaviours/behaviour.h"
#include "builder/bmpreader.h"
#include "builder/font.h"
#include "builder/image.h"
#include "builder/shape.h"
#include "builder/sprite.h"
#include "common/report.h"
#include "common/settings.h"
#include "elements/graphic.h"
#include "elements/image.h"
#include "elements/picture.h"
#include "picture_fixtures.h"
#include "swf/controls.h"
#include "swf/shapes.h"
#include "tests/support/elementrun.h"

namespace fs = std::filesystem;
using namespace pictures;

namespace {

constexpr uint32_t kRed = 0xFFDC2828;
constexpr uint32_t kHalfBlue = 0x800000FF;

uint32_t redAndHalfBlue(uint32_t x, uint32_t, uint32_t w, uint32_t) { return x < w / 2 ? kRed : kHalfBlue; }
// Red on the left, the transparent index 0 on the right.
uint8_t redAndClear(uint32_t x, uint32_t, uint32_t w, uint32_t) { return x < w / 2 ? 1 : 0; }

std::vector<uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Channel by channel; a fully transparent pixel only by its alpha.
bool near(uint32_t got, uint32_t want, int tolerance) {
  if (want >> 24 == 0) return got >> 24 == 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int a = static_cast<int>(got >> shift & 0xFF), b = static_cast<int>(want >> shift & 0xFF);
    if (a - b > tolerance || b - a > tolerance) return false;
  }
  return true;
}

// The pixels a lossless image writes, as 0xAARRGGBB, rows top first.
std::vector<uint32_t> losslessPixels(TFlashImage& image) {
  if (image.Data().empty()) image.MakeLosslessData();
  std::vector<uint8_t> raw(size_t{image.Width()} * image.Height() * 4);
  uLongf size = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &size, image.Data().data(), static_cast<uLong>(image.Data().size())) != Z_OK) return {};
  std::vector<uint32_t> pixels;
  for (size_t i = 0; i + 3 < size; i += 4) {
    pixels.push_back(uint32_t{raw[i]} << 24 | uint32_t{raw[i + 1]} << 16 | uint32_t{raw[i + 2]} << 8 | raw[i + 3]);
  }
  return pixels;
}

class ImageElementTest : public TElementTest {
 protected:
  void SetUp() override {
    TElementTest::SetUp();
    dir_ = fs::path(VAZ_BINARY_DIR) / testDirectory("image_element_test");
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Pics");
    TNonParsedInfo::getInstance().setValue("VazDirPath", dir_.string() + "/");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    TElementTest::TearDown();
  }

  // 80 x 60 pixels on the 800 x 600 stage.
  std::unique_ptr<TSwfImageElement> make(const TProperties& properties) {
    auto e = newElement<TSwfImageElement>("S1", "Pic", withProperties({{"width", "10"}, {"height", "10"}}, properties));
    e->makeandpplace(movie_, nullptr);
    return e;
  }

  // What the element sprite holds: the shape (and the caption) with their depths.
  std::vector<std::pair<TFlashVisualObject*, uint16_t>> contents(const TSwfElement& e) {
    std::vector<std::pair<TFlashVisualObject*, uint16_t>> placed;
    for (const auto& tag : e.getSprite()->ControlTags()) {
      if (auto* p = dynamic_cast<TFlashPlaceObject*>(tag.get())) placed.emplace_back(p->VisualObject, p->Depth());
    }
    return placed;
  }

  const TSWFFillStyle& onlyFill(const TFlashShape& shape) {
    EXPECT_EQ(shape.ShapeTag.FillStyles.size(), 1u);
    return *shape.ShapeTag.FillStyles.at(0);
  }

  fs::path dir_;
  TQuietPlatform platform_;
  TMainForm form_{platform_};
};

}  // namespace

TEST_F(ImageElementTest, EachPictureKindFillsTheBoxWithItsColoursAndTransparency) {
  ASSERT_TRUE(writePng((dir_ / "Pics" / "alpha.png").string(), 8, 4, redAndHalfBlue));
  ASSERT_TRUE(writeJpeg((dir_ / "photo.jpg").string(), 16, 8, redAndHalfBlue));
  ASSERT_TRUE(writeGif((dir_ / "Pics" / "clear.gif").string(), 8, 4,
                       {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, 0, redAndClear));
  struct Case {
    const char* source;
    uint16_t width, height;
    uint32_t left, right;  // expected pixels of the left and right half (ARGB)
    int tolerance;
    bool jpeg;  // stored as its own JPEG data when the movie compacts
  };
  const Case cases[] = {
      {"Pics\\alpha.png", 8, 4, kRed, kHalfBlue, 0, false},
      {"photo.jpg", 16, 8, kRed, 0xFF0000FF, 12, true},
      {"Pics\\clear.gif", 8, 4, 0xFFFF0000, 0x00000000, 0, false},
  };
  // The Parts' output (every picture lossless) and the compacting one.
  for (const bool compact : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.source) + (compact ? " compact" : " classic"));
      TConversionReport::getInstance().clear();
      TFlashMovie movie(0, 0, 800, 600, 12, true);
      movie.Compact = compact;
      auto e = std::make_unique<TSwfImageElement>();
      e->setProperty("slide", "S1");
      e->setProperty("name", "Pic");
      e->setProperty("width", "10");
      e->setProperty("height", "10");
      e->setProperty("imgSource", c.source);
      e->makeandpplace(movie, nullptr);
      EXPECT_EQ(logLines(), std::vector<std::string>{});

      ASSERT_NE(e->getImage(), nullptr);
      TFlashImage& image = *e->getImage();
      EXPECT_EQ(image.Width(), c.width);
      EXPECT_EQ(image.Height(), c.height);
      const bool asJPEG = compact && c.jpeg;
      EXPECT_EQ(image.IsJPEG(), asJPEG);
      EXPECT_EQ(TConversionReport::getInstance().picturesStored(asJPEG ? TConversionReport::pkJPEG
                                                                       : TConversionReport::pkLossless),
                1u);

      // The rectangle of the box carries the bitmap, fitted to it.
      ASSERT_NE(e->getShape(), nullptr);
      EXPECT_EQ(e->getShape()->XMin(), -40);
      EXPECT_EQ(e->getShape()->YMax(), 30);
      const auto* fill = dynamic_cast<const TSWFImageFill*>(&onlyFill(*e->getShape()));
      ASSERT_NE(fill, nullptr);
      EXPECT_EQ(fill->BitmapId, image.GetCharacterId());
      EXPECT_LT(movie.IndexOfObject(&image), movie.IndexOfObject(e->getShape()));

      // The working bitmap and its copy hold the decoded picture.
      const std::vector<uint8_t> working = readBytes(dir_ / "ausgabe.bmp");
      EXPECT_EQ(readBytes(dir_ / "exp.bmp"), working);
      TBMPReader file;
      file.LoadFromBytes(working.data(), working.size());
      ASSERT_EQ(file.Width(), c.width);
      ASSERT_EQ(file.Height(), c.height);
      EXPECT_TRUE(near(file.PixelARGB(1, 1), c.left, c.tolerance)) << std::hex << file.PixelARGB(1, 1);
      EXPECT_TRUE(near(file.PixelARGB(c.width - 2, 1), c.right, c.tolerance))
          << std::hex << file.PixelARGB(c.width - 2, 1);
      if (asJPEG) {
        // The file's own bytes, not a re-encoding.
        EXPECT_EQ(image.Data(), readBytes(dir_ / "photo.jpg"));
      } else {
        // The movie's pixels are exactly those of the working bitmap (alpha included).
        EXPECT_TRUE(image.HasAlpha());  // 32 bits: DefineBitsLossless2
        const std::vector<uint32_t> shown = losslessPixels(image);
        ASSERT_EQ(shown.size(), size_t{c.width} * c.height);
        for (uint32_t y = 0; y < c.height; ++y) {
          for (uint32_t x = 0; x < c.width; ++x) {
            const uint32_t want = file.PixelARGB(x, y);
            ASSERT_EQ(shown[y * c.width + x], want >> 24 == 0 ? 0 : want) << x << "," << y;
          }
        }
      }
    }
  }
  EXPECT_TRUE(TConversionReport::getInstance().picturesMissing().empty());
}

TEST_F(ImageElementTest, ThePictureOfTwoElementsIsStoredOnceWhenCompacting) {
  ASSERT_TRUE(writePng((dir_ / "a.png").string(), 4, 2, redAndHalfBlue));
  auto first = make({{"imgSource", "a.png"}});
  auto second = make({{"imgSource", "A.PNG"}});
  ASSERT_NE(first->getImage(), nullptr);
  ASSERT_NE(second->getImage(), nullptr);
  EXPECT_TRUE(second->getImage()->IsShared());
  EXPECT_EQ(second->getImage()->GetCharacterId(), first->getImage()->GetCharacterId());
  EXPECT_EQ(TConversionReport::getInstance().picturesStored(TConversionReport::pkLossless), 1u);
  EXPECT_EQ(TConversionReport::getInstance().picturesStored(TConversionReport::pkShared), 1u);
}

TEST_F(ImageElementTest, UnusablePictureGivesATransparentBoxAndALogLineNamingTheFile) {
  std::ofstream(dir_ / "damaged.png", std::ios::binary) << "\x89PNG\r\n\x1a\n no picture";
  std::ofstream(dir_ / "scan.tif", std::ios::binary) << "II*\0";
  const std::string d = dir_.string() + "/";
  struct Case {
    const char* source;
    std::string logged;  // start of the line
  };
  const Case cases[] = {
      {"nothere.png", "S1Pic: Bild nicht gefunden: " + d + "nothere.png"},
      {"Pics\\gone.gif", "S1Pic: Bild nicht gefunden: " + d + "Pics/gone.gif"},
      {"damaged.png", "S1Pic: Bild nicht lesbar: " + d + "damaged.png ("},
      {"scan.tif", "S1Pic: Bild nicht lesbar: " + d + "scan.tif ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TWarnErrorLog::getInstance().clear();
    TConversionReport::getInstance().clear();
    fs::remove(dir_ / "ausgabe.bmp");
    auto e = make({{"imgSource", c.source}});
    ASSERT_NE(e->getSprite(), nullptr);
    EXPECT_EQ(e->getImage(), nullptr);
    EXPECT_TRUE(objectsOf<TFlashImage>(movie_).empty());
    const auto* fill = dynamic_cast<const TSWFColorFill*>(&onlyFill(*e->getShape()));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->Color.GetRGBA(), 0u);

    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, c.logged.size()), c.logged);
    ASSERT_EQ(TConversionReport::getInstance().picturesMissing().size(), 1u);
    // The working bitmap is still written, empty; there is no copy.
    EXPECT_TRUE(fs::exists(dir_ / "ausgabe.bmp"));
    EXPECT_FALSE(fs::exists(dir_ / "exp.bmp"));
  }

  // Without a picture file (a caption alone) nothing is missing.
  TWarnErrorLog::getInstance().clear();
  TConversionReport::getInstance().clear();
  auto e = make({});
  EXPECT_EQ(e->getImage(), nullptr);
  EXPECT_EQ(logLines(), std::vector<std::string>{});
  EXPECT_TRUE(TConversionReport::getInstance().picturesMissing().empty());
}

TEST_F(ImageElementTest, UnwritableWorkingBitmapLeavesTheBoxEmptyAndIsLogged) {
  ASSERT_TRUE(writePng((dir_ / "a.png").string(), 2, 2, redAndHalfBlue));
  fs::create_directories(dir_ / "ausgabe.bmp");  // a directory where the file should go
  auto e = make({{"imgSource", "a.png"}});
  ASSERT_NE(e->getSprite(), nullptr);
  EXPECT_EQ(e->getImage(), nullptr);
  EXPECT_TRUE(objectsOf<TFlashImage>(movie_).empty());
  ASSERT_EQ(logLines().size(), 1u);
  EXPECT_EQ(logLines()[0].rfind("S1Pic: Arbeitsbild nicht verwendbar: " + (dir_ / "ausgabe.bmp").string(), 0), 0u);

  // Without a picture file there is nothing to tell.
  TWarnErrorLog::getInstance().clear();
  auto bare = make({});
  ASSERT_NE(bare->getSprite(), nullptr);
  EXPECT_EQ(logLines(), std::vector<std::string>{});
}

TEST_F(ImageElementTest, DocumentPicturePathsUseBackslashesAndIgnoreLetterCaseInsideThePresentation) {
  ASSERT_TRUE(writePng((dir_ / "Pics" / "Photo.PNG").string(), 2, 2, redAndHalfBlue));
  ASSERT_TRUE(writePng((dir_ / "B\xC3\xA4ume.png").string(), 2, 2, redAndHalfBlue));
  fs::create_directories(dir_ / "Sub" / "photo.png");  // a directory, not a picture
  const std::string photo = (dir_ / "Pics" / "Photo.PNG").string();
  const std::string trees = (dir_ / "B\xC3\xA4ume.png").string();
  const std::pair<std::string, std::string> cases[] = {
      {"Pics\\Photo.PNG", dir_.string() + "/Pics/Photo.PNG"},
      {"pics\\photo.png", photo},
      {"PICS/PHOTO.png", photo},
      {".\\Pics\\photo.png", photo},
      {"C:\\Users\\me\\Show\\pics\\photo.png", photo},
      {photo, photo},
      {"B\xC3\x84UME.PNG", trees},
      {"Sub\\photo.png", ""},
      {"nothere.png", ""},
      {"..\\image_element_test\\nothere.png", ""},
      {"", ""},
  };
  for (const auto& [source, want] : cases) {
    SCOPED_TRACE(source);
    EXPECT_EQ(locateDocumentFile(source), want);
  }
  // A relative name is the presentation's before it is the working directory's.
  const fs::path before = fs::current_path();
  fs::create_directories(dir_ / "elsewhere");
  ASSERT_TRUE(writePng((dir_ / "elsewhere" / "top.png").string(), 2, 2, redAndHalfBlue));
  ASSERT_TRUE(writePng((dir_ / "elsewhere" / "only-here.png").string(), 2, 2, redAndHalfBlue));
  ASSERT_TRUE(writePng((dir_ / "top.png").string(), 2, 2, redAndHalfBlue));
  fs::current_path(dir_ / "elsewhere");
  EXPECT_EQ(locateDocumentFile("top.png"), dir_.string() + "/top.png");
  EXPECT_EQ(locateDocumentFile("only-here.png"), "only-here.png");
  fs::current_path(before);

  // A name that only exists above the presentation directory is not searched for there.
  fs::create_directories(dir_ / "inner");
  TNonParsedInfo::getInstance().setValue("VazDirPath", (dir_ / "inner").string() + "/");
  EXPECT_EQ(locateDocumentFile("pics\\photo.png"), "");
  EXPECT_EQ(locateDocumentFile("..\\Pics\\Photo.PNG"), (dir_ / "inner").string() + "/../Pics/Photo.PNG");
}

TEST_F(ImageElementTest, DepthsCountOneUnusedNumberBeforeTheSprite) {
  ASSERT_TRUE(writePng((dir_ / "a.png").string(), 2, 2, redAndHalfBlue));
  auto graphic = std::make_unique<TSwfAdvancedGraphicElement>();
  graphic->setProperty("slide", "S1");
  graphic->setProperty("name", "Box");
  graphic->setProperty("Geometry", "Rectangle");
  graphic->makeandpplace(movie_, nullptr);
  const uint16_t d = graphic->getDepth();

  auto e = make({{"imgSource", "a.png"}});
  EXPECT_EQ(e->getDepth(), d + 2);
  const auto placed = contents(*e);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].first, e->getShape());
  EXPECT_EQ(placed[0].second, d + 3);
  EXPECT_EQ(e->getPlacement()->PlaceTag->Name, "S1Pic");
  EXPECT_FALSE(e->needsMake());
}

TEST_F(ImageElementTest, CaptionInArialAboveThePictureFromTheLeftEdge) {
  ASSERT_TRUE(writePng((dir_ / "a.png").string(), 2, 2, redAndHalfBlue));
  // 81 pixels wide: the caption starts at -41.
  auto e = make({{"imgSource", "a.png"}, {"width", "10.125"}, {"text", "Grüße"}, {"fontSize", "20"}});
  TFlashText* caption = e->getCaption();
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->OriginX, -41 * 20);
  EXPECT_EQ(caption->OriginY, 0);
  EXPECT_EQ(caption->Align, TFlashText::alLeft);
  EXPECT_TRUE(caption->NoSelect);
  EXPECT_EQ(caption->TextColor.GetRGBA(), 0xFF000000u);
  EXPECT_EQ(caption->CodePoints(), U"Grüße");
  ASSERT_NE(caption->Font, nullptr);
  EXPECT_EQ(caption->Font->Name, "Arial");
  EXPECT_TRUE(caption->Font->HasLayout);
  EXPECT_EQ(caption->Font->Size, 27 * 20);  // 20 points at 96 pixels per inch

  // Depths: one unused, the sprite, the shape, then the caption above it.
  EXPECT_EQ(e->getDepth(), 3);
  const auto placed = contents(*e);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].first, e->getShape());
  EXPECT_EQ(placed[0].second, 4);
  EXPECT_EQ(placed[1].first, caption);
  EXPECT_EQ(placed[1].second, 5);
  EXPECT_LT(movie_.IndexOfObject(caption->Font), movie_.IndexOfObject(caption));
  EXPECT_LT(movie_.IndexOfObject(caption), movie_.IndexOfObject(e->getSprite()));
}

TEST_F(ImageElementTest, RotationTurnsThePlacementTheOtherWay) {
  const std::pair<const char*, double> cases[] = {{"30", -30}, {"-30", 30}, {"90", -90}};
  for (const auto& [rotation, degrees] : cases) {
    SCOPED_TRACE(rotation);
    auto e = make({{"rotation", rotation}, {"x", "10"}, {"y", "20"}});
    const TSWFMatrix& m = e->getPlacement()->PlaceTag->Matrix();
    const double radians = degrees * 3.14159265358979 / 180;
    EXPECT_NEAR(m.GetScaleX(), std::cos(radians), 1e-3);
    EXPECT_NEAR(m.GetSkewX(), std::sin(radians), 1e-3);
    // Still centred on the box: (80 + 40, 120 + 30) pixels.
    EXPECT_EQ(m.TranslateX, 120 * 20);
    EXPECT_EQ(m.TranslateY, 150 * 20);
  }
}

TEST_F(ImageElementTest, PropertiesReachTheirGroups) {
  TSwfImageElement e;
  const std::pair<const char*, const char*> pairs[] = {
      {"background_red", "12"}, {"background_green", "34"}, {"background_blue", "56"},
      {"imgSource", "a\\b.png"}, {"renderType", "smooth"}, {"text", "Hallo"},
      {"fontSize", "20"}, {"opacity", "50"}, {"rotation", "-45"}, {"name", "Pic"},
  };
  for (const auto& [k, v] : pairs) e.setProperty(k, v);
  EXPECT_EQ(e.getBackgroundRed(), 12);
  EXPECT_EQ(e.getBackgroundGreen(), 34);
  EXPECT_EQ(e.getBackgroundBlue(), 56);
  EXPECT_EQ(e.imageSource().getImgSource(), "a\\b.png");
  EXPECT_EQ(e.imageSource().getRenderType(), "smooth");
  EXPECT_EQ(e.text().getText(), "Hallo");
  EXPECT_EQ(e.text().getFontSize(), 20);
  EXPECT_EQ(e.compositing().getOpacity(), 128);
  EXPECT_EQ(static_cast<int16_t>(e.transform().getRotation()), -45);
  EXPECT_EQ(e.getName(), "Pic");

  TWarnErrorLog::getInstance().clear();
  e.setProperty("background_red", "red");
  EXPECT_EQ(e.getBackgroundRed(), 12);
  EXPECT_EQ(logLines(), std::vector<std::string>{"Konvertierung von key(background_red)= value(red) fehlgeschlagen"});
}
