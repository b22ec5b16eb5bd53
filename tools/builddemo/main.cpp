// builddemo OUT.swf: writes a small movie through the movie builder, the way
// the converter builds its output: a pixel movie, compressed, version 8, with
// an exported sprite that traces from its frames and its init script, a
// button, placements with a clip-event script, and filled, gradient, ring
// and dashed shapes, and two pictures (a PNG with alpha and a JPEG) made at
// run time next to OUT.swf.
//
// builddemo OUT.swf media: a movie with sound and video instead: an event
// sound (a WAV sine) that a button plays when pressed, an MP3 event sound
// started in frame 1, the sine as looping stream sound, and a looping Screen
// Video FLV of three colours, on the main timeline and in a sprite that
// streams the FLV's MP3 audio, all made at run time next to OUT.swf. Every
// frame traces its number and getTimer().
//
// builddemo OUT.swf text: captions on a white stage (German umlauts, letters
// outside Windows-1252, characters only a fallback face has, a centred
// caption inside a sprite) and beside the movie FreeType's own rendering of
// the same strings at the same sizes (OUT.swf.ref.pgm, ink 0-255) with the
// caption regions to compare (OUT.swf.regions.json).
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "builder/font.h"
#include "builder/fontface.h"
#include "builder/image.h"
#include "builder/imageloader.h"
#include "builder/jpeg.h"
#include "builder/movie.h"
#include "builder/shape.h"
#include "builder/sound.h"
#include "builder/sprite.h"
#include "builder/video.h"
#include "swf/actions.h"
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

// ---- sound and video --------------------------------------------------------------------------

using Bytes = std::vector<uint8_t>;

void PutLE(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutBE(Bytes& b, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One second of a 440 Hz sine, 22050 Hz mono 16-bit.
Bytes SineWAV() {
  constexpr uint32_t kRate = 22050;
  Bytes data;
  for (uint32_t i = 0; i < kRate; ++i) {
    const double s = std::sin(2 * 3.14159265358979 * 440 * i / kRate) * 0.3;
    PutLE(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767))), 2);
  }
  Bytes b = {'R', 'I', 'F', 'F'};
  PutLE(b, static_cast<uint32_t>(36 + data.size()), 4);
  for (char c : std::string("WAVEfmt ")) b.push_back(static_cast<uint8_t>(c));
  PutLE(b, 16, 4);
  PutLE(b, 1, 2);  // PCM
  PutLE(b, 1, 2);
  PutLE(b, kRate, 4);
  PutLE(b, kRate * 2, 4);
  PutLE(b, 2, 2);
  PutLE(b, 16, 2);
  for (char c : std::string("data")) b.push_back(static_cast<uint8_t>(c));
  PutLE(b, static_cast<uint32_t>(data.size()), 4);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// count silent MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, joint stereo,
// 417 bytes): a header and zero side information, which decode to silence.
Bytes SilentMP3(uint32_t count) {
  Bytes b;
  for (uint32_t i = 0; i < count; ++i) {
    PutBE(b, 0xFFFB9064, 4);
    b.resize(b.size() + 413, 0);
  }
  return b;
}

// A Screen Video key frame of one colour: 16 x 16 blocks, each zlib-compressed
// BGR rows from the bottom up.
Bytes ScreenVideoFrame(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b) {
  Bytes f;
  PutBE(f, width, 2);  // block width 16
  PutBE(f, height, 2);
  for (uint32_t by = 0; by < height; by += 16) {
    for (uint32_t bx = 0; bx < width; bx += 16) {
      const uint32_t n = std::min<uint32_t>(16, width - bx) * std::min<uint32_t>(16, height - by);
      Bytes pixels;
      for (uint32_t i = 0; i < n; ++i) pixels.insert(pixels.end(), {b, g, r});
      uLongf size = compressBound(static_cast<uLong>(pixels.size()));
      Bytes z(size);
      compress(z.data(), &size, pixels.data(), static_cast<uLong>(pixels.size()));
      PutBE(f, static_cast<uint32_t>(size), 2);
      f.insert(f.end(), z.begin(), z.begin() + static_cast<std::ptrdiff_t>(size));
    }
  }
  return f;
}

// 64 x 48 Screen Video: red, green, blue, with MP3 audio tags between.
Bytes ColoursFLV() {
  Bytes b = {'F', 'L', 'V', 1, 5};
  PutBE(b, 9, 4);
  PutBE(b, 0, 4);
  const uint8_t colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  uint32_t time = 0;
  auto tag = [&](uint8_t type, const Bytes& body) {
    b.push_back(type);
    PutBE(b, static_cast<uint32_t>(body.size()), 3);
    PutBE(b, time, 3);
    b.push_back(0);
    PutBE(b, 0, 3);
    b.insert(b.end(), body.begin(), body.end());
    PutBE(b, static_cast<uint32_t>(11 + body.size()), 4);
  };
  for (int i = 0; i < 3; ++i) {
    Bytes video = {0x13};  // a key frame (every block given), Screen Video
    Bytes frame = ScreenVideoFrame(64, 48, colours[i][0], colours[i][1], colours[i][2]);
    video.insert(video.end(), frame.begin(), frame.end());
    tag(9, video);
    Bytes audio = {0x2F};  // MP3, 44 kHz, 16-bit, stereo
    Bytes mp3 = SilentMP3(3);
    audio.insert(audio.end(), mp3.begin(), mp3.end());
    tag(8, audio);
    time += 83;
  }
  return b;
}

// trace("frame N t=" + getTimer())
void TraceFrameTime(TFlashActionScript& s, int frame) {
  s.Push({"frame " + std::to_string(frame) + " t="}, {ptString});
  s.Add(std::make_unique<TSWFActionGetTime>());
  s.Add2();
  s.Trace();
}

void BuildMedia(TFlashMovie& movie, const std::string& outPath) {
  movie.BackgroundColor().SetValue(0xFFFFFF);
  const std::string wav = outPath + ".sine.wav";
  const std::string mp3 = outPath + ".silence.mp3";
  const std::string flv = outPath + ".colours.flv";
  TMemoryStream(SineWAV()).SaveToFile(wav);
  TMemoryStream(SilentMP3(40)).SaveToFile(mp3);
  TMemoryStream(ColoursFLV()).SaveToFile(flv);

  // Event sounds: the sine on the button's press, the MP3 at once.
  TFlashSound* sine = movie.AddSound(wav);
  TFlashSound* silence = movie.AddSound(mp3);
  movie.StartSound(*silence);

  TFlashShape* face = movie.AddEllipse(-40, -40, 40, 40);
  face->SetSolidColor(0xFF00A000);  // green
  TFlashButton* button = movie.AddButton(false, true);
  button->AddRecord(*face, bsUp | bsOver | bsDown | bsHitTest, 1);
  button->ButtonSound->SndOverUpToOverDown().SoundId = sine->GetCharacterId();
  Trace(button->OnRelease(), "button released");
  movie.PlaceObject(button, 2)->SetTranslate(100, 200);

  // The sine, looping, as the stream sound of the main timeline.
  movie.SoundStream().LoadFromFile(wav);
  movie.SoundStream().Loop = true;
  movie.HasSoundStream = true;

  // The video from frame 1, looping, at (200, 20).
  TFlashVideo* video = movie.AddVideo(flv);
  TFlashPlaceVideo* place = movie.PlaceVideo(video, 3);
  place->SetTranslate(200, 20);
  place->Loop = true;

  // The same video in a sprite of 24 frames at (300, 20), the FLV's MP3 audio
  // looping as the sprite's stream sound.
  TFlashSprite* clip = movie.AddSprite();
  TFlashPlaceVideo* inner = clip->PlaceVideo(video, 1, true);
  inner->Loop = true;
  clip->SoundStream().Loop = true;
  clip->ShowFrame(24);
  movie.PlaceObject(clip, 4)->SetTranslate(300, 20);

  for (int frame = 1; frame <= 24; ++frame) {
    TraceFrameTime(movie.FrameActions(), frame);
    movie.ShowFrame();
  }
}

// ---- captions ------------------------------------------------------------------------------

// FreeType's own rendering of captions into a grey stage-sized canvas.
class TReference {
 public:
  TReference(int width, int height) : width_(width), height_(height), ink_(size_t(width) * height, 0) {
    if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType cannot start");
  }
  ~TReference() {
    for (auto& f : faces_) FT_Done_Face(f.second);
    FT_Done_FreeType(library_);
  }

  // Draws text at px pixels per em, left edge at x (or centred on x), its
  // box top at y: the baseline lies the face's ascent below. Returns the
  // pen's width in pixels.
  double Draw(const std::u32string& text, const std::string& name, int px, double x, double y, bool centre) {
    auto primary = TFontFace::Find(name, false, false);
    if (!primary) throw std::runtime_error("no face for " + name);
    FT_Face main = Face(*primary, px);
    // Text boxes are laid out with the Windows ascent where a face has one.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(main, FT_SFNT_OS2));
    double ascentUnits = os2 && os2->version != 0xFFFF && os2->usWinAscent ? os2->usWinAscent : main->ascender;
    double ascent = ascentUnits * px / main->units_per_EM;
    double width = 0;
    for (char32_t c : text) width += Advance(FaceFor(c, name, *primary, px), c);
    double pen = centre ? x - width / 2 : x;
    double baseline = y + ascent;
    for (char32_t c : text) {
      FT_Face face = FaceFor(c, name, *primary, px);
      if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0) {
        const FT_Bitmap& bm = face->glyph->bitmap;
        int left = int(std::lround(pen)) + face->glyph->bitmap_left;
        int top = int(std::lround(baseline)) - face->glyph->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row) {
          for (unsigned col = 0; col < bm.width; ++col) {
            int sx = left + int(col), sy = top + int(row);
            if (sx < 0 || sy < 0 || sx >= width_ || sy >= height_) continue;
            uint8_t v = bm.buffer[row * bm.pitch + col];
            uint8_t& d = ink_[size_t(sy) * width_ + sx];
            d = std::max(d, v);
          }
        }
      }
      pen += Advance(face, c);
    }
    return width;
  }

  void Save(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << width_ << " " << height_ << "\n255\n";
    out.write(reinterpret_cast<const char*>(ink_.data()), std::streamsize(ink_.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
  }

 private:
  FT_Face Face(const TFontFace& f, int px) {
    std::string key = f.File + "#" + std::to_string(f.Index);
    auto it = faces_.find(key);
    FT_Face face;
    if (it == faces_.end()) {
      if (FT_New_Face(library_, f.File.c_str(), f.Index, &face) != 0) throw std::runtime_error("cannot open " + f.File);
      faces_[key] = face;
    } else {
      face = it->second;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
    return face;
  }
  FT_Face FaceFor(char32_t c, const std::string& name, const TFontFace& primary, int px) {
    if (primary.HasGlyph(c)) return Face(primary, px);
    auto other = TFontFace::FindFor(c, name, false, false);
    return Face(other ? *other : primary, px);
  }
  static double Advance(FT_Face face, char32_t c) {
    if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING) != 0) return 0;
    return face->glyph->linearHoriAdvance / 65536.0;
  }

  FT_Library library_ = nullptr;
  int width_, height_;
  std::vector<uint8_t> ink_;
  std::map<std::string, FT_Face> faces_;
};

// Captions from depth 10 on, made as the elements make them: captions of
// the same size and character set share one font (the movie compacts), so
// the shared fonts must serve each caption's glyphs. Regions (stage pixels)
// go into the JSON list for the probes; the number of fonts the movie must
// hold into OUT.expect.json.
void BuildText(TFlashMovie& movie, const std::string& outPath) {
  movie.BackgroundColor().SetValue(0xFFFFFF);
  TReference ref(640, 480);
  std::string regions = "[\n";
  uint16_t depth = 10;
  auto region = [&](const std::string& name, double x0, double y0, double x1, double y1, bool last = false) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "  {\"name\": \"%s\", \"x0\": %d, \"y0\": %d, \"x1\": %d, \"y1\": %d}%s\n",
                  name.c_str(), int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1)), int(std::ceil(y1)),
                  last ? "" : ",");
    regions += buf;
  };
  struct TCaption {
    const char* name;
    const char* utf8;
    int px;
    int x, y;
    uint8_t charset;  // 1 default (wide codes), 0 ANSI
  };
  const TCaption captions[] = {
      {"umlauts in a sentence", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln", 40, 20, 20, 1},
      {"lowercase umlauts", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC", 40, 20, 90, 1},
      // Ł Ś Ż Ω Δ Ж: none of them has a Windows-1252 code.
      {"outside Windows-1252", "\xC5\x81\xC5\x9A\xC5\xBB \xCE\xA9\xCE\x94\xD0\x96", 40, 20, 160, 1},
      // ☃ ✓: drawn from a fallback face.
      {"from a fallback face", "\xE2\x98\x83 \xE2\x9C\x93", 40, 20, 230, 1},
      {"12 point caption", "Hallo Welt, wie geht's?", 16, 20, 300, 1},
      // An 8-bit font (ANSI) shared with a caption that needs wide codes:
      // the font turns wide and the first caption's glyphs must follow.
      {"8-bit caption, shared font", "M\xC3\xBCnze \xE2\x82\xAC 5", 24, 360, 290, 0},
      {"wide caption, same font", "\xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x82\xAC", 24, 360, 330, 0},
  };
  // Fonts of this demo: one per size and character set (the sprite's
  // caption below has the 12 point size).
  std::set<std::pair<int, uint8_t>> fontKinds;
  for (const TCaption& c : captions) {
    fontKinds.emplace(c.px, c.charset);
    TSystemFont sys("Arial", -c.px);
    sys.Charset = c.charset;
    TFlashFont* font = movie.AddFont(sys, false);
    font->SetHasLayout(true);
    TFlashText* text = movie.AddText(c.utf8, 0xFF000000, font, TPoint{c.x, c.y}, TFlashText::alLeft);
    text->NoSelect = true;
    movie.PlaceObject(text, depth++);
    double w = ref.Draw(DecodeUTF8(c.utf8), "Arial", c.px, c.x, c.y, false);
    region(c.name, c.x - 2, c.y - 2, c.x + w + 4, c.y + c.px * 1.2 + 2);
    if (std::string(c.name) == "lowercase umlauts") {
      // Above the x-height only the dots have ink.
      double baseline = c.y + 0.905 * c.px;
      region("umlaut dots", c.x - 2, baseline - 0.80 * c.px, c.x + w + 4, baseline - 0.58 * c.px);
    }
  }
  // A button-like caption: centred on its sprite, 7 pixels above the centre.
  TFlashSprite* face = movie.AddSprite();
  TSystemFont sys("Arial");
  sys.SetPointSize(12);
  fontKinds.emplace(-sys.Height, uint8_t{1});
  TFlashFont* font = movie.AddFont(sys, false);
  font->SetHasLayout(true);
  TFlashText* text = movie.AddText("Weiter \xE2\x86\x92", 0xFF000000, font, TPoint{0, -7}, TFlashText::alCenter);
  text->NoSelect = true;
  face->PlaceObject(text, 1);
  face->ShowFrame();
  movie.PlaceObject(face, depth++)->SetTranslate(320, 400);
  double w = ref.Draw(DecodeUTF8("Weiter \xE2\x86\x92"), "Arial", -sys.Height, 320, 393, true);
  region("centred caption in a sprite", 320 - w / 2 - 3, 391, 320 + w / 2 + 3, 393 + 1.2 * -sys.Height + 2, true);
  regions += "]\n";
  movie.ShowFrame();
  ref.Save(outPath + ".ref.pgm");
  std::ofstream(outPath + ".expect.json") << "{\"fonts\": " << fontKinds.size() << "}\n";
  std::ofstream(outPath + ".regions.json") << regions;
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
  const bool media = argc == 3 && std::string(argv[2]) == "media";
  const bool text = argc == 3 && std::string(argv[2]) == "text";
  if (argc != 2 && !media && !text) {
    std::fprintf(stderr, "usage: builddemo OUT.swf [media|text]\n");
    return 2;
  }
  try {
    // 640 x 480 pixels given in twips, then switched to pixels as the converter does.
    TFlashMovie movie(0, 0, 640 * 20, 480 * 20, 12, false);
    movie.SetCompressed(true);
    movie.SetSystemCoord(true);
    movie.SetVersion(8);
    if (media) {
      BuildMedia(movie, argv[1]);
    } else if (text) {
      BuildText(movie, argv[1]);
    } else {
      Build(movie, argv[1]);
    }
    movie.MakeStream();
    movie.SaveToFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "builddemo: %s\n", e.what());
    return 1;
  }
  return 0;
}
