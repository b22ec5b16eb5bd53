#include "fuzz/entries.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "behaviours/behaviour.h"
#include "builder/bmpreader.h"
#include "builder/imageloader.h"
#include "builder/jpeg.h"
#include "builder/movie.h"
#include "builder/script.h"
#include "builder/video.h"
#include "builder/sound.h"
#include "common/log.h"
#include "common/report.h"
#include "common/settings.h"
#include "compiler/lib/aserror.h"
#include "compiler/lib/compiler.h"
#include "document/dom.h"
#include "document/executors.h"
#include "document/parser.h"
#include "elements/element.h"
#include "elements/flashscript.h"
#include "movie/swfmovie.h"
#include "swf/bits.h"
#include "swf/errors.h"
#include "swf/stream.h"
#include "swf/swfstream.h"

namespace fs = std::filesystem;

namespace {

// What the builder does with a decoded picture: the working BMP file is read
// back and made into the pixels of a lossless bitmap tag. Our own file must
// always read back.
void BuildPicture(const TBitmap32& bitmap) {
  TBMPReader reader;
  reader.LoadFromBytes(bitmap.SaveToBMP());
  if (reader.Width() != bitmap.Width() || reader.Height() != bitmap.Height()) __builtin_trap();
  reader.WriteLosslessPixels(true, [](const uint8_t*, size_t) {});
}

int DecodeWith(TAbstractImages& decoder, const uint8_t* data, size_t size) {
  std::unique_ptr<TBitmap32> bitmap;
  try {
    bitmap = decoder.Decode(data, size);
  } catch (const ESWFError&) {
    return 0;
  }
  if (!bitmap) __builtin_trap();
  if (!bitmap->Empty()) BuildPicture(*bitmap);
  (void)decoder.TransparentColor();
  return 0;
}

// A private directory for everything a conversion writes; removed at exit.
const fs::path& WorkDirectory() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "vaz_fuzz_XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    const fs::path made(pattern);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(WorkDirectory(), ignored);
    });
    return made;
  }();
  return dir;
}

// A picture for the snapshot of element "Photo" on slide "Pictures"; the
// packaging removes the folder after each conversion.
void WriteSnapshotPicture(const fs::path& dir) {
  static const unsigned char kPicture[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
    0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x30,
    0x08, 0x02, 0x00, 0x00, 0x00, 0x2e, 0x29, 0xeb, 0x48, 0x00, 0x00, 0x00,
    0x4f, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0xed, 0xd4, 0xc1, 0x09, 0x00,
    0x30, 0x08, 0x03, 0x40, 0x27, 0x71, 0xf6, 0x8e, 0xe3, 0x56, 0x75, 0x88,
    0x22, 0x45, 0xb8, 0x90, 0x77, 0xe0, 0x3e, 0x89, 0xca, 0x33, 0xda, 0xe1,
    0xf9, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x80, 0xa5, 0x80, 0xbb, 0x3c, 0x00, 0x00, 0xaf,
    0x00, 0x2f, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xf0, 0x05, 0xd0, 0x31, 0x76, 0xc0, 0x1e,
    0x28, 0xc3, 0x06, 0xdd, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44,
    0xae, 0x42, 0x60, 0x82
  };
  fs::create_directories(dir / "vaz_img_vaz");
  std::ofstream(dir / "vaz_img_vaz" / "Pictures_ses_Photo.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(kPicture), sizeof kPicture);
}


}  // namespace

int FuzzBmp(const uint8_t* data, size_t size) {
  TBMPReader reader;
  try {
    reader.LoadFromBytes(data, size);
  } catch (const ESWFError&) {
    return 0;
  }
  if (reader.Empty()) return 0;
  const std::vector<uint8_t> pixels = reader.MakeLosslessPixels(true);
  (void)reader.MakeLosslessPixels(false);
  // A reader that takes the file over uses its rows in place: same pixels.
  TBMPReader owner;
  owner.LoadFromBytes(std::vector<uint8_t>(data, data + size));
  if (owner.MakeLosslessPixels(true) != pixels) __builtin_trap();
  return 0;
}

int FuzzPng(const uint8_t* data, size_t size) {
  TPngImages decoder;
  return DecodeWith(decoder, data, size);
}

int FuzzGif(const uint8_t* data, size_t size) {
  TGifImages decoder;
  return DecodeWith(decoder, data, size);
}

int FuzzJpeg(const uint8_t* data, size_t size) {
  // The size scan the builder makes of a JPEG file it embeds as it is.
  TMemoryStream stream(data, size);
  uint16_t width = 0, height = 0;
  (void)ReadJPEGSize(stream, width, height);
  // Progressive files are re-encoded as baseline.
  try {
    std::vector<uint8_t> baseline;
    const std::vector<uint8_t> file(data, data + size);
    (void)ReencodeProgressiveJPEG(file, baseline, width, height);
  } catch (const ESWFError&) {
  }
  TJpgImages decoder;
  return DecodeWith(decoder, data, size);
}

int FuzzConvert(const uint8_t* data, size_t size) {
  const fs::path& dir = WorkDirectory();
  resetConversionRun();
  TNonParsedInfo& info = TNonParsedInfo::getInstance();
  info.clear();
  info.setValue("VazDirPath", dir.string() + "/");
  info.setValue("SwfFile", (dir / "out.swf").string());
  info.setValue("Format", "SWF");
  info.setValue("embedded", "FALSE");
  info.setValue("bgTransparent", "FALSE");
  info.setValue("boardWidth", "1024");
  info.setValue("boardHeight", "768");
  info.setValue("sync", "FALSE");
  WriteSnapshotPicture(dir);
  {
    // Reads the document the way a run does (a document that is not
    // well-formed ends the reading, the movie is still completed), then
    // completes and writes the movie.
    TVazXMLParser parser;
    try {
      std::unique_ptr<TDomDocument> document =
          TDomDocument::parseText(std::string(reinterpret_cast<const char*>(data), size));
      document->normalize();
      parser.HandleNodeList(document->node().childNodes());
    } catch (const std::exception&) {
    }
    TExecuteCommands::destroyInstance();
    try {
      parser.complete();
    } catch (const std::exception&) {
    }
  }
  resetConversionRun();
  std::error_code ignored;
  fs::remove(dir / "out.swf", ignored);
  return 0;
}

int FuzzFlashScript(const uint8_t* data, size_t size) {
  TBehaviour::resetCounter();
  TWarnErrorLog::getInstance().clear();
  // The first byte answers the "go slide" check: odd, every slide exists.
  if (size < 1) return 0;
  const bool slidesExist = (data[0] & 1) != 0;
  TFlashScript::setSlideLookup([slidesExist](const std::string&) { return slidesExist; });
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  TFlashMovie movie(0, 0, 800, 600, 12, true);
  const TFlashScriptOwner owner{"S1", "S1Btn", 800, 600, 10, 20};
  (void)TFlashScript::run(text, owner, movie);
  // The frame's script is written as the movie writes it.
  TMemoryStream out;
  TBitsEngine writer(out);
  movie.FrameActions().ActionList->WriteToStream(writer);
  TFlashScript::setSlideLookup(nullptr);
  return 0;
}

int FuzzCompiler(const uint8_t* data, size_t size) {
  // The first byte picks the options: SWF version 5 to 8, the constant pool.
  if (size < 1) return 0;
  TAsOptions options;
  options.SwfVersion = static_cast<uint8_t>(5 + (data[0] & 3));
  options.ConstantPool = (data[0] & 4) == 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    TAsCompiler compiler(options);
    // A name in a directory without sources: an #include finds nothing of ours.
    compiler.AddSource((WorkDirectory() / "fuzz.as").string(), text);
    (void)compiler.MakeMovie();
  } catch (const EAsError&) {
  } catch (const ESWFError&) {
  }
  return 0;
}

int FuzzReader(const uint8_t* data, size_t size) {
  TMemoryStream out;
  try {
    TMemoryStream in(data, size);
    TSWFStreamReader reader(in);
    if (!reader.IsValid) return 0;
    reader.ParseTags(true, true);
    reader.RenumberIDs(100);
    reader.SetCompressed(size % 2 == 1);
    reader.MakeStream();
    reader.SaveToStream(out);
  } catch (const ESWFError&) {
    // Malformed input is reported by exception; that is the expected outcome.
    return 0;
  }
  // What we wrote ourselves must read back.
  TSWFStreamReader back(out);
  if (!back.IsValid) __builtin_trap();
  back.ParseTags(true, true);
  back.MakeStream();
  return 0;
}

int FuzzMedia(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t kind = data[0] % 3;
  std::vector<uint8_t> file(data + 1, data + size);
  try {
    TFlashMovie movie(0, 0, 2000, 2000, 12, false);
    if (kind == 2) {
      TFlashVideo video(&movie);
      video.LoadFromMemory(file);
      TFlashPlaceVideo place(&movie, &video, 1);
      place.Loop = true;
      TMemoryStream out;
      TBitsEngine be(out);
      video.WriteToStream(be);
      for (uint32_t f = 0; f < 4; ++f) place.WriteFrame(be, f);
      return 0;
    }
    TFlashSound& sound = movie.SoundStream();
    sound.LoadFromMemory(file, kind == 0 ? "wav" : "mp3");
    sound.Loop = (size & 2) != 0;
    movie.HasSoundStream = true;
    TFlashSound event(&movie);
    event.Assign(sound);
    TMemoryStream out;
    TBitsEngine be(out);
    event.WriteToStream(be);
    movie.ShowFrame(6);
    movie.MakeStream();
  } catch (const ESWFError&) {
    return 0;
  }
  return 0;
}
