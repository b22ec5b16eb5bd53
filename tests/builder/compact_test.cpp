// Compaction of pictures: a BMP working file written from an opaque baseline
// JPEG is stored as the JPEG's data, identical pictures are stored once and
// shared, and a movie that does not compact stores each as its own bitmap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "builder/image.h"
#include "builder/imageloader.h"
#include "builder/jpeg.h"
#include "builder/movie.h"
#include "builder/shape.h"
#include "swf/stream.h"
#include "swf/swfstream.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Builds a deterministic RGB picture, three bytes per pixel, row by row. The uint8_t casts wrap,
// so at x = 39 and seed 1 the red byte is 274 − 256 = 18. A different seed gives a different
// picture.
TJPEGPicture Photo(uint32_t w, uint32_t h, uint8_t seed) {
  TJPEGPicture p;
  p.Width = w;
  p.Height = h;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      p.RGB.insert(p.RGB.end(), {static_cast<uint8_t>(x * 7 + seed), static_cast<uint8_t>(y * 5),
                                 static_cast<uint8_t>((x ^ y) + seed)});
    }
  }
  return p;
}

class CompactTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory name carries the process id and the test name, so concurrent test processes do
    // not share files. TearDown removes it with everything in it.
    dir_ = fs::temp_directory_path() / ("vaz_compact_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the bytes into the test directory and returns the full path.
  std::string write(const std::string& name, const Bytes& bytes) const {
    const std::string path = (dir_ / name).string();
    TFileStream f(path, TFileStream::Mode::Create);
    f.Write(bytes.data(), bytes.size());
    f.Close();
    return path;
  }
  // The converter's path: decode the picture, save it as the working BMP.
  std::string working(const std::string& picture) const {
    // The working file always has the same name, so each call overwrites the one before. The tests
    // below rely on this when they write another bitmap over it.
    const std::string bmp = (dir_ / "ausgabe.bmp").string();
    TImageLoader::getInstance().LoadImage(picture)->SaveToFile(bmp);
    return bmp;
  }
  // Codes of the definition tags of the movie's body, and their ids.
  static std::vector<std::pair<uint16_t, uint16_t>> bitmapTags(TFlashMovie& movie) {
    movie.MakeStream();
    TMemoryStream body(movie.BodyStream.Data());
    std::vector<std::pair<uint16_t, uint16_t>> tags;
    const Bytes& d = body.Data();
    size_t at = 0;
    while (at + 2 <= d.size()) {
      // A record header is a little-endian word: the upper 10 bits are the tag code and the low 6
      // bits the length. A length of 0x3F means a 32-bit length follows, so the body then starts 6
      // bytes in instead of 2.
      const uint16_t header = static_cast<uint16_t>(d[at] | d[at + 1] << 8);
      size_t length = header & 0x3F, offset = 2;
      if (length == 0x3F) {
        length = d[at + 2] | d[at + 3] << 8 | d[at + 4] << 16 | static_cast<size_t>(d[at + 5]) << 24;
        offset = 6;
      }
      const uint16_t code = header >> 6;
      // Codes 20, 21, 35 and 36 are DefineBitsLossless, DefineBitsJPEG2, DefineBitsJPEG3 and
      // DefineBitsLossless2. The first two body bytes of each are the character id.
      if (code == 21 || code == 20 || code == 36 || code == 35) {
        tags.emplace_back(code, static_cast<uint16_t>(d[at + offset] | d[at + offset + 1] << 8));
      }
      // Code 0 is the End tag, so the walk stops there even if bytes follow.
      if (code == 0) break;
      at += offset + length;
    }
    return tags;
  }

  fs::path dir_;
};

}  // namespace

TEST_F(CompactTest, OpaqueBaselineJPEGIsStoredAsItsOwnData) {
  const Bytes jpeg = EncodeBaselineJPEG(Photo(40, 30, 1));
  const std::string source = write("photo.jpg", jpeg);
  // The same working file is added once with compaction and once without. Only the compact movie
  // must recognise it as the JPEG and keep the JPEG's exact bytes.
  for (bool compact : {true, false}) {
    SCOPED_TRACE(compact);
    TFlashMovie movie(0, 0, 100, 100, 12, true);
    movie.Compact = compact;
    TFlashImage* image = movie.AddImage(working(source));
    EXPECT_EQ(image->IsJPEG(), compact);
    EXPECT_EQ(image->Width(), 40);
    EXPECT_EQ(image->Height(), 30);
    if (compact) {
      EXPECT_EQ(image->Data(), jpeg);
    }
    const auto tags = bitmapTags(movie);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].first, compact ? 21 : 36) << "DefineBitsJPEG2, else DefineBitsLossless2";
  }
}

TEST_F(CompactTest, OnlyTheUnchangedDecodeOfABaselineJPEGGoesThrough) {
  const std::string bmp = (dir_ / "ausgabe.bmp").string();
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  // Pixels changed after decoding.
  auto bitmap = TImageLoader::getInstance().LoadImage(write("a.jpg", EncodeBaselineJPEG(Photo(8, 8, 2))));
  // XOR with 0x00FFFFFF inverts the three colour bytes of one pixel and leaves alpha alone, so the
  // bitmap no longer matches the JPEG's decode.
  bitmap->Pixel(0, 0) ^= 0x00FFFFFF;
  bitmap->SaveToFile(bmp);
  EXPECT_FALSE(movie.AddImage(bmp)->IsJPEG());
  // Another bitmap written over the working file after the JPEG.
  TImageLoader::getInstance().LoadImage(write("b.jpg", EncodeBaselineJPEG(Photo(8, 8, 3))))->SaveToFile(bmp);
  // The JPEG is decoded and saved first, then replaced by a flat bitmap of the same size, so only
  // the last content written counts.
  TBitmap32(8, 8, 0xFF336699).SaveToFile(bmp);
  EXPECT_FALSE(movie.AddImage(bmp)->IsJPEG());
  // The working file changed on disk behind the converter's back.
  TImageLoader::getInstance().LoadImage(write("c.jpg", EncodeBaselineJPEG(Photo(8, 8, 4))))->SaveToFile(bmp);
  TBitmap32(8, 8, 0xFF000000).SaveToFile((dir_ / "other.bmp").string());
  // Replacing the file by a copy, rather than through SaveToFile, also has to be detected.
  fs::copy_file(dir_ / "other.bmp", bmp, fs::copy_options::overwrite_existing);
  EXPECT_FALSE(movie.AddImage(bmp)->IsJPEG());
}

TEST_F(CompactTest, IdenticalPicturesAreStoredOnceAndShared) {
  // png names the working BMP decoded from the photo, and copy is a byte copy of it, so both hold
  // the same picture.
  const std::string png = working(write("p.jpg", EncodeBaselineJPEG(Photo(16, 16, 5))));
  const std::string copy = (dir_ / "copy.bmp").string();
  fs::copy_file(png, copy);
  TBitmap32(16, 16, 0xFF102030).SaveToFile((dir_ / "flat.bmp").string());

  for (bool compact : {true, false}) {
    SCOPED_TRACE(compact);
    TFlashMovie movie(0, 0, 100, 100, 12, true);
    movie.Compact = compact;
    // Three elements show the same picture (the second through a plain copy
    // of the working file), one another picture; the adding ways of both
    // kinds of caller.
    std::vector<TFlashShape*> shapes;
    std::vector<TFlashImage*> images;
    for (const std::string& file : {png, copy, png, (dir_ / "flat.bmp").string()}) {
      shapes.push_back(movie.AddRectangle(0, 0, 10, 10));
      // images.size() % 2 alternates the two ways of adding, so elements 1 and 3 use AddImage()
      // followed by LoadDataFromFile.
      TFlashImage* image = images.size() % 2 ? movie.AddImage() : movie.AddImage(file);
      if (images.size() % 2) image->LoadDataFromFile(file);
      shapes.back()->SetImageFill(*image, 1);
      images.push_back(image);
    }
    const auto tags = bitmapTags(movie);
    // With compaction the photo (three times) and the flat picture give two tags; without it, each
    // of the four images keeps its own tag.
    ASSERT_EQ(tags.size(), compact ? 2u : 4u);
    EXPECT_EQ(images[1]->IsShared(), compact);
    EXPECT_EQ(images[2]->IsShared(), compact);
    EXPECT_FALSE(images[3]->IsShared());
    if (compact) {
      EXPECT_EQ(images[1]->GetCharacterId(), images[0]->GetCharacterId());
      EXPECT_EQ(images[2]->GetCharacterId(), images[0]->GetCharacterId());
      EXPECT_EQ(tags[0].second, images[0]->GetCharacterId());
      EXPECT_EQ(tags[1].second, images[3]->GetCharacterId());
    }
    // Every picture is defined before the first shape that shows it.
    for (size_t k = 0; k < shapes.size(); ++k) {
      // A shared image writes no tag of its own, so the order is checked on the image it shares
      // with.
      const TFlashImage* defined = images[k]->IsShared() ? images[k]->SharedWith() : images[k];
      EXPECT_LT(movie.IndexOfObject(defined), movie.IndexOfObject(shapes[k])) << k;
    }
  }
}

// first is added after early, and again shares first. Filling early with again must therefore move
// first ahead of early, while it stays ahead of other.
TEST_F(CompactTest, ASharedPictureDefinedAfterItsUserMovesAhead) {
  TBitmap32(4, 4, 0xFF445566).SaveToFile((dir_ / "x.bmp").string());
  TFlashMovie movie(0, 0, 100, 100, 12, true);
  TFlashShape* early = movie.AddRectangle(0, 0, 10, 10);
  TFlashImage* first = movie.AddImage((dir_ / "x.bmp").string());
  TFlashShape* other = movie.AddRectangle(0, 0, 10, 10);
  other->SetImageFill(*first, 1);
  TFlashImage* again = movie.AddImage((dir_ / "x.bmp").string());
  ASSERT_TRUE(again->IsShared());
  early->SetImageFill(*again, 1);
  EXPECT_LT(movie.IndexOfObject(first), movie.IndexOfObject(early));
  EXPECT_LT(movie.IndexOfObject(first), movie.IndexOfObject(other));
}
