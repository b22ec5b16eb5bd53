// builddemo OUT.swf: writes a small movie through the movie builder, the way
// the converter builds its output: a pixel movie, compressed, version 8, with
// an exported sprite that traces from its frames and its init script, a
// button, placements with a clip-event script, and filled, gradient, ring
// and dashed shapes, and two pictures (a PNG with alpha and a JPEG) made at
// run time next to OUT.swf.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "builder/image.h"
#include "builder/imageloader.h"
#include "builder/jpeg.h"
#include "builder/movie.h"
#include "builder/shape.h"
#include "builder/sprite.h"
#include "swf/stream.h"

namespace {

// trace(text)
void Trace(TFlashActionScript& s, const std::string& text) {
  s.Push({text}, {ptString});
  s.Trace();
}

// Shapes in the lower left quarter of the stage, placed from depth 10 on:
// solid, translucent, gradient, ring and dashed outlines (pixel probes in
// play_shapes.mjs).
void BuildShapes(TFlashMovie& movie) {
  uint16_t depth = 10;
  auto place = [&](TFlashShape* shape) { movie.PlaceObject(shape, depth++); };

  TFlashShape* solid = movie.AddRectangle(20, 260, 100, 320);
  solid->SetSolidColor(0xFFFF0000);  // blue
  place(solid);

  TFlashShape* linear = movie.AddRectangle(130, 260, 290, 320);
  linear->SetLinearGradient(0xFF0000FF, 0xFFFF0000, 0);  // red on the left to blue on the right
  place(linear);

  TFlashShape* glass = movie.AddRectangle(320, 250, 400, 300);
  glass->SetSolidColorRGBA(255, 0, 0, 128);  // half-transparent red: DefineShape3
  place(glass);

  TFlashShape* radial = movie.AddEllipse(20, 340, 120, 440);
  radial->SetRadialGradientColors({0xFFFFFFFF, 0xFF00A000, 0xFF004000}, 50, 50);
  place(radial);

  TFlashShape* dashed = movie.AddEllipse(150, 340, 290, 440);
  dashed->SetLineStyle(4, 0xFFFF00FF);  // magenta, 4 pixels
  dashed->ExtLineStyle().SetStyle({10, 10});
  place(dashed);

  TFlashShape* ring = movie.AddRing(360, 420, 45, 20);
  ring->SetSolidColor(0xFF0080FF);  // orange
  ring->SetLineStyle(1, 0xFF000000);
  place(ring);
}

// A 40 x 40 RGBA PNG: opaque red on the left half, fully transparent on the
// right half.
void WriteAlphaPNG(const std::string& path) {
  constexpr uint32_t kSide = 40;
  std::vector<uint8_t> rgba(kSide * kSide * 4, 0);
  for (uint32_t y = 0; y < kSide; ++y)
    for (uint32_t x = 0; x < kSide / 2; ++x) {
      uint8_t* p = &rgba[(y * kSide + x) * 4];
      p[0] = 255;  // red
      p[3] = 255;  // opaque
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kSide;
  image.height = kSide;
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr))
    throw std::runtime_error("cannot write " + path + ": " + image.message);
}

// A 40 x 40 solid blue baseline JPEG.
void WriteBlueJPEG(const std::string& path) {
  TJPEGPicture picture;
  picture.Width = 40;
  picture.Height = 40;
  picture.RGB.resize(size_t{40} * 40 * 3);
  for (size_t i = 0; i < picture.RGB.size(); i += 3) picture.RGB[i + 2] = 255;
  TMemoryStream(EncodeBaselineJPEG(picture)).SaveToFile(path);
}

// Pictures between the sprite and the shapes at depths 30 and 31 (pixel probes in
// play_images.mjs), loaded the way the converter loads them: the PNG is
// decoded, saved as a 32-bit BMP and built from that (DefineBitsLossless2);
// the JPEG file goes in as it is (DefineBitsJPEG2). Both are shown through a
// bitmap fill stretched over a 40 x 40 rectangle.
void BuildImages(TFlashMovie& movie, const std::string& outPath) {
  const std::string png = outPath + ".alpha.png";
  const std::string bmp = outPath + ".alpha.bmp";
  const std::string jpg = outPath + ".blue.jpg";
  WriteAlphaPNG(png);
  WriteBlueJPEG(jpg);

  std::unique_ptr<TBitmap32> bitmap = TImageLoader::getInstance().LoadImage(png);
  if (!bitmap || bitmap->Empty()) throw std::runtime_error("cannot decode " + png);
  bitmap->SaveToFile(bmp);

  TFlashImage* alpha = movie.AddImage(bmp);
  TFlashShape* alphaBox = movie.AddRectangle(260, 180, 300, 220);
  alphaBox->SetImageFill(*alpha, 1);
  movie.PlaceObject(alphaBox, 30);

  TFlashImage* blue = movie.AddImage(jpg);
  TFlashShape* blueBox = movie.AddRectangle(340, 180, 380, 220);
  blueBox->SetImageFill(*blue, 1);
  movie.PlaceObject(blueBox, 31);
}

void Build(TFlashMovie& movie, const std::string& outPath) {
  movie.BackgroundColor().SetValue(0xFFFFFF);

  // A sprite of two frames, each tracing, with a class-registration-like init script.
  TFlashSprite* ticker = movie.AddSprite();
  TFlashShape* box = movie.AddRectangle(-40, -30, 40, 30);
  box->SetSolidColor(0xFF0000FF);  // red, opaque
  ticker->PlaceObject(box, 1);
  ticker->InitActions().Push({"ticker init"}, {ptString});
  ticker->InitActions().Trace();
  Trace(ticker->FrameActions(), "ticker frame 1");
  ticker->FrameLabel = "first";
  ticker->ShowFrame();
  Trace(ticker->FrameActions(), "ticker frame 2");
  ticker->ShowFrame();
  movie.ExportAssets("S_ticker", ticker->GetCharacterId());

  // A button: hit area, up state, and a bigger over/down state.
  TFlashShape* face = movie.AddEllipse(-50, -25, 50, 25);
  face->SetSolidColor(0xFF00A000);  // green
  TFlashSprite* faceSprite = movie.AddSprite();
  faceSprite->PlaceObject(face, 1);
  TFlashButton* button = movie.AddButton(false, true);
  button->AddRecord(*face, bsHitTest, 1);
  button->AddRecord(*faceSprite, bsUp, 1);
  button->AddRecord(*faceSprite, bsOver | bsDown, 1).Matrix().SetScale(1.1f, 1.1f);
  Trace(button->OnRelease(), "button released");

  // Frame 1: both placed; the sprite's placement reports its load.
  TFlashPlaceObject* tickerPlace = movie.PlaceObject(ticker, 2);
  tickerPlace->SetName("ticker");
  tickerPlace->SetTranslate(160, 120);
  Trace(tickerPlace->OnLoad(), "ticker loaded");
  TFlashPlaceObject* buttonPlace = movie.PlaceObject(button, 3);
  buttonPlace->SetTranslate(480, 360);
  BuildShapes(movie);
  BuildImages(movie, outPath);
  Trace(movie.FrameActions(), "main frame 1");
  movie.FrameLabel = "start";
  movie.ShowFrame();

  // Frame 2: the sprite turns and the main timeline stops.
  TFlashPlaceObject* turned = movie.PlaceObject(ticker, 4);
  turned->SetRotate(-30);
  turned->SetTranslate(480, 120);
  Trace(movie.FrameActions(), "main frame 2");
  movie.FrameActions().Stop();
  movie.ShowFrame();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: builddemo OUT.swf\n");
    return 2;
  }
  try {
    // 640 x 480 pixels given in twips, then switched to pixels as the converter does.
    TFlashMovie movie(0, 0, 640 * 20, 480 * 20, 12, false);
    movie.SetCompressed(true);
    movie.SetSystemCoord(true);
    movie.SetVersion(8);
    Build(movie, argv[1]);
    movie.MakeStream();
    movie.SaveToFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "builddemo: %s\n", e.what());
    return 1;
  }
  return 0;
}
