#include "document/dom.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The tree as a line: element names with their "a" and "b" attributes, then
// their children in brackets; text nodes as quoted text, other nodes by name.
std::string describe(const TDomNode& node) {
  std::string out;
  if (node.isElement()) {
    out = node.nodeName();
    for (const char* name : {"a", "b"}) {
      if (const auto value = node.attribute(name)) out += std::string(" ") + name + "=" + *value;
    }
  } else if (node.nodeName() == "#text" || node.nodeName() == "#cdata-section") {
    out = "'" + node.text() + "'";
  } else {
    out = node.nodeName();
  }
  const TDomNodeList children = node.childNodes();
  if (!children.empty()) {
    out += "[";
    for (size_t i = 0; i < children.size(); ++i) out += (i ? " " : "") + describe(children[i]);
    out += "]";
  }
  return out;
}

class DomFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vaz_dom_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& text) {
    const std::string path = (dir_ / ("doc" + std::to_string(++count_) + ".vaz")).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path dir_;
  int count_ = 0;
};

// Read from text and streamed from a file, every document gives the same tree.
TEST_F(DomFile, SmallDocumentsGiveTheSameTreeFromTextAndFromFile) {
  const struct {
    const char* text;
    const char* tree;
  } cases[] = {
      // Layout blanks are dropped; blanks that are the whole content are kept.
      {"<r>\n  <x>  </x>\n  <y/>\n</r>", "#document[r[x[''] y]]"},
      {"<r><!--c--><?p d?><![CDATA[ <c> ]]></r>", "#document[r[#comment p '<c>']]"},
      // Entities stay references, expanded when text is read, also nested and
      // within attribute values.
      {"<!DOCTYPE r [<!ENTITY i \"in\"><!ENTITY o \"[&i;]\">]><r a=\"&o;&amp;\">x&o;y</r>",
       "#document[r r a=[in]&['x' o 'y']]"},
      {"<!DOCTYPE r [<!ENTITY e \"<q>t</q>\">]><r>&e;</r>", "#document[r r[e]]"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xe9\">\xe0</r>",
       "#document[r a=\xc3\xa9['\xc3\xa0']]"},
      {"<r xmlns:n=\"urn:n\"><n:x n:a=\"1\" b=\"2\"/></r>", "#document[r[n:x b=2]]"},
      // Values the parser rewrites: references and line ends.
      {"<r a=\"x&#38;y&lt;\" b=\"1\n\t2\"><s a=\"\" b=\"plain\"/></r>",
       "#document[r a=x&y< b=1  2[s a= b=plain]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto fromText = TDomDocument::parseText(c.text);
    auto fromFile = TDomDocument::parseFile(write(c.text));
    // The document type is named like the root.
    EXPECT_EQ(describe(fromText->node()), c.tree);
    EXPECT_EQ(describe(fromFile->node()), describe(fromText->node()));
    EXPECT_EQ(fromFile->hasDocumentType(), fromText->hasDocumentType());
  }
  auto doc = TDomDocument::parseText(
      "<!DOCTYPE r [<!ENTITY i \"in\"><!ENTITY o \"[&i;]\">]><r a=\"&o;&amp;\">x&o;y</r>");
  EXPECT_EQ(doc->documentElement().text(), "x[in]y");
  EXPECT_EQ(doc->documentElement().attribute("a"), "[in]&");
}

// The file comes in pieces; blanks that straddle two pieces, or are longer
// than a piece, are still recognised as layout, and a record's line is its
// line in the file.
TEST_F(DomFile, LargeFileKeepsLayoutBlanksOutAndLinesRight) {
  std::string text = "<r>\n";
  const int records = 3000;
  for (int i = 0; i < records; ++i) {
    text += std::string(static_cast<size_t>(i % 300), ' ') + "<s a=\"" + std::to_string(i) +
            "\">v" + std::to_string(i) + "</s>\n";
  }
  // Runs of blanks longer than any piece the file is read in: layout too.
  const std::string longBlanks(9000, ' ');
  text += longBlanks + "<c><!--" + std::string(70000, '\n') + "--></c>\n<last/>" + longBlanks +
          "</r>\n";
  auto doc = TDomDocument::parseFile(write(text));
  const TDomNodeList children = doc->documentElement().childNodes();
  ASSERT_EQ(children.size(), static_cast<size_t>(records + 2));
  for (int i = 0; i < records; i += 997) {
    EXPECT_EQ(children[i].attribute("a"), std::to_string(i));
    EXPECT_EQ(children[i].text(), "v" + std::to_string(i));
    EXPECT_EQ(children[i].line(), i + 2);
  }
  // Past line 65535 the line is still the true one.
  EXPECT_EQ(children.back().line(), 3 + records + 70000);
  EXPECT_EQ(children.back().documentUri(), doc->uri());
}

TEST_F(DomFile, ErrorsNameTheLineAndFilesThatCannotBeRead) {
  std::string text = "<r>\n";
  for (int i = 0; i < 5000; ++i) text += "  <s a=\"1\">text</s>\n";
  text += "  <broken></r>\n";
  const std::string path = write(text);
  try {
    TDomDocument::parseFile(path);
    FAIL() << "not refused";
  } catch (const EDomError& e) {
    EXPECT_NE(std::string(e.what()).find("(" + path + ", line 5002)"), std::string::npos)
        << e.what();
  }
  EXPECT_THROW(TDomDocument::parseFile(dir_.string()), EFileOpenError);
  EXPECT_THROW(TDomDocument::parseFile((dir_ / "none.vaz").string()), EFileOpenError);
}

TEST(DomTree, ManyAttributesDeepNestingAndNormalize) {
  std::string text = "<r";
  for (int i = 0; i < 300; ++i) text += " k" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  text += ">";
  for (int i = 0; i < 200; ++i) text += "<d>";
  text += "deep";
  for (int i = 0; i < 200; ++i) text += "</d>";
  text += "</r>";
  auto doc = TDomDocument::parseText(text);
  const TDomNode root = doc->documentElement();
  for (int i = 0; i < 300; i += 37) {
    EXPECT_EQ(root.attribute("k" + std::to_string(i)), std::to_string(i));
  }
  EXPECT_EQ(root.attribute("k300"), std::nullopt);
  EXPECT_EQ(root.text(), "deep");

  // A text, an empty entity and a text: normalizing keeps the reference
  // between them; an element of only an empty reference stays as it is.
  doc = TDomDocument::parseText("<!DOCTYPE r [<!ENTITY e \"\">]><r>a&e;b<x>&e;</x></r>");
  doc->normalize();
  EXPECT_EQ(describe(doc->documentElement()), "r['a' e 'b' x[e]]");
}

}  // namespace
