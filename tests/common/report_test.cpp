#include "common/report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override { TConversionReport::getInstance().clear(); }
  void TearDown() override { TConversionReport::getInstance().clear(); }
  TConversionReport& report = TConversionReport::getInstance();
};

std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const size_t b = text.find(from);
  if (b == std::string::npos) return "<" + from + " missing>";
  const size_t e = text.find(to, b + from.size());
  return text.substr(b + from.size(), e - b - from.size());
}

// Texts come from documents and paths: whatever bytes they hold, the JSON
// stays valid (quotes, control characters, bytes that are no UTF-8).
TEST_F(ReportTest, JsonStringsAreAlwaysValid) {
  struct {
    std::string text;
    const char* json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\" \\ now", R"("say \"hi\" \\ now")"},
      {"a\r\nb\tc\x01\x7F", R"("a\r\nb\tc\u0001\u007F")"},
      {"Gr\xC3\xBC\xC3\x9F \xE2\x98\x83 \xF0\x9F\x98\x80", "\"Gr\xC3\xBC\xC3\x9F \xE2\x98\x83 \xF0\x9F\x98\x80\""},
      {"Gr\xFC\xDF", R"("Gr\u00FC\u00DF")"},                  // Latin-1
      {"\xC3", R"("\u00C3")"},                                  // cut sequence
      {"\xC0\xAF \xED\xA0\x80", R"("\u00C0\u00AF \u00ED\u00A0\u0080")"},  // overlong, surrogate
  };
  for (const auto& c : cases) {
    report.clear();
    report.run.presentation = c.text;
    EXPECT_EQ(between(report.toJson(), "\"presentation\": ", ",\n"), c.json) << c.text;
  }
}

TEST_F(ReportTest, PicturesFontsAndNotes) {
  report.pictureStored(TConversionReport::pkJPEG);
  report.pictureStored(TConversionReport::pkLossless);
  report.pictureStored(TConversionReport::pkShared);
  report.pictureStored(TConversionReport::pkShared);
  report.pictureMissing("b.png");
  report.pictureMissing("a.png");
  report.pictureMissing("b.png");  // once is enough
  report.fontUsed("Liberation Sans");
  report.fontUsed("DejaVu Sans");
  report.fontUsed("Liberation Sans");
  report.fontSubstituted("Tahoma", "DejaVu Sans");
  report.fontSubstituted("Tahoma", "DejaVu Sans");
  report.fontShared();
  report.fontShared();
  report.glyphMissing("DejaVu Sans", 0x2603);
  report.glyphMissing("DejaVu Sans", 0x41);
  report.glyphMissing("DejaVu Sans", 0x2603);
  report.note("ruffle copied");
  const std::string json = report.toJson();
  EXPECT_EQ(between(json, "\"pictures\": ", "\n  },"),
            "{\n    \"stored\": 4,\n    \"jpeg\": 1,\n    \"lossless\": 1,\n    \"shared\": 2,\n"
            "    \"missing\": [\"b.png\", \"a.png\"]");
  EXPECT_EQ(between(json, "\"fonts\": ", "\n  },"),
            "{\n    \"faces\": [\"DejaVu Sans\", \"Liberation Sans\"],\n"
            "    \"shared\": 2,\n"
            "    \"substitutions\": [\n"
            "      {\"requested\": \"Tahoma\", \"used\": \"DejaVu Sans\", \"count\": 2}\n    ],\n"
            "    \"missingGlyphs\": [\n"
            "      {\"face\": \"DejaVu Sans\", \"characters\": [\"U+0041\", \"U+2603\"]}\n    ]");
  EXPECT_EQ(between(json, "\"notes\": ", "\n}"), "[\"ruffle copied\"]");

  const std::string summary = report.summaryText();
  EXPECT_NE(summary.find("  pictures: 4 (JPEG 1, lossless 1, shared 2), 2 missing\n"), std::string::npos)
      << summary;
  EXPECT_NE(summary.find("  fonts: DejaVu Sans, Liberation Sans (shared 2)\n    Tahoma replaced by DejaVu Sans\n"
                         "    DejaVu Sans has no glyph for 2 characters: U+0041 U+2603\n"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("  note: ruffle copied\n"), std::string::npos);

  report.clear();
  EXPECT_EQ(report.picturesStored(TConversionReport::pkShared), 0u);
  EXPECT_TRUE(report.fontFaces().empty());
  EXPECT_EQ(report.fontsShared(), 0u);
  // Nothing happened: no empty sections in the summary.
  EXPECT_EQ(report.summaryText(), ": no movie written, 0.00 s\n  0 slides, 0 frames\n");
}

}  // namespace
