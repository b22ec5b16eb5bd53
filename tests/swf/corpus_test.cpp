// Round trips over real SWF files made by other tools (the avm1 corpus of the
// shared folder). Skipped when the corpus is not there.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "swf/controls.h"
#include "swf/errors.h"
#include "swf/swfstream.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

fs::path CorpusDir() {
  const char* env = std::getenv("VAZ_SHARED_DIR");
  fs::path shared = env && *env ? fs::path(env) : fs::path(VAZ_SHARED_DIR);
  return shared / "corpus" / "avm1";
}

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(CorpusDir(), ec)) {
    fs::path swf = entry.path() / "test.swf";
    if (fs::is_regular_file(swf)) files.push_back(swf);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The file with everything after the first 8 bytes uncompressed, inflated by
// zlib directly rather than through the reader under test.
Bytes Uncompressed(const Bytes& file) {
  if (file.size() < 8 || file[0] != 'C') return file;
  uint32_t size = file[4] | (file[5] << 8) | (file[6] << 16) | (static_cast<uint32_t>(file[7]) << 24);
  Bytes out(file.begin(), file.begin() + 8);
  out.resize(size);
  uLongf len = size - 8;
  int rc = uncompress(out.data() + 8, &len, file.data() + 8, file.size() - 8);
  if (rc != Z_OK && rc != Z_BUF_ERROR) return {};
  out.resize(8 + len);
  return out;
}

Bytes Save(TSWFStreamReader& reader) {
  TMemoryStream out;
  reader.SaveToStream(out);
  return out.Data();
}

std::string Codes(const TSWFStreamReader& reader) {
  std::ostringstream s;
  for (const auto& info : reader.TagList) s << info->TagID << ' ';
  return s.str();
}

class Corpus : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = CorpusFiles();
    if (files_.empty()) GTEST_SKIP() << "no corpus at " << CorpusDir();
  }
  std::vector<fs::path> files_;
};

// Tags kept as bytes reproduce every body exactly.
TEST_F(Corpus, CopyReproducesBodies) {
  int passed = 0;
  for (const auto& path : files_) {
    std::string name = path.parent_path().filename().string();
    try {
      Bytes original = ReadWholeFile(path.string());
      Bytes plain = Uncompressed(original);
      TMemoryStream in(original);
      TSWFStreamReader reader(in);
      ASSERT_TRUE(reader.IsValid) << name;
      reader.ParseTags(false, false);
      reader.MakeStream();
      reader.SetCompressed(false);
      Bytes saved = Save(reader);
      // The header is written again with the smallest RECT fields (some tools
      // use wider ones), so compare what follows each file's own header.
      size_t origHeader = 8 + (5 + 4 * (plain.at(8) >> 3) + 7) / 8 + 4;
      size_t ourHeader = reader.GetHeaderSize();
      if (saved.size() - ourHeader != plain.size() - origHeader ||
          !std::equal(saved.begin() + ourHeader, saved.end(), plain.begin() + origHeader)) {
        ADD_FAILURE() << name << ": body differs (" << saved.size() - ourHeader << " vs "
                      << plain.size() - origHeader << " bytes)";
        continue;
      }
      ++passed;
    } catch (const std::exception& e) {
      ADD_FAILURE() << name << ": " << e.what();
    }
  }
  std::printf("copy: %d of %zu files identical\n", passed, files_.size());
}

// Every tag and script parsed into objects and written again: never throws,
// reads back with the same tag sequence, and a second round gives the same bytes.
TEST_F(Corpus, RewriteReadsBack) {
  int passed = 0, errorTags = 0;
  for (const auto& path : files_) {
    std::string name = path.parent_path().filename().string();
    try {
      TFileStream in(path.string(), TFileStream::Mode::Read);
      TSWFStreamReader reader(in);
      reader.ParseTags(true, true);
      for (const auto& info : reader.TagList) {
        if (auto* err = dynamic_cast<TSWFErrorTag*>(info->SWFObject.get())) {
          ++errorTags;
          std::printf("%s: tag %u kept raw: %s\n", name.c_str(), err->ErrorTagID, err->ErrorMessage.c_str());
        }
      }
      std::string codes = Codes(reader);
      reader.SetCompressed(true);
      reader.MakeStream();
      Bytes first = Save(reader);

      TMemoryStream again(first);
      TSWFStreamReader back(again);
      ASSERT_TRUE(back.IsValid) << name;
      back.ParseTags(true, true);
      if (Codes(back) != codes) {
        ADD_FAILURE() << name << ": tag sequence changed\n  " << codes << "\n  " << Codes(back);
        continue;
      }
      back.MakeStream();
      if (Save(back) != first) {
        ADD_FAILURE() << name << ": second rewrite differs from the first";
        continue;
      }
      ++passed;
    } catch (const std::exception& e) {
      ADD_FAILURE() << name << ": " << e.what();
    }
  }
  std::printf("rewrite: %d of %zu files stable, %d tags kept raw\n", passed, files_.size(), errorTags);
}

}  // namespace
