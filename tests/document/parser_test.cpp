#include "document/parser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/host.h"
#include "common/log.h"
#include "document/executors.h"
#include "tests/support/testdir.h"

namespace fs = std::filesystem;

namespace {

// Keeps the messages and the progress bar's state while it is installed.
class TRecordingHost : public THost {
 public:
  TRecordingHost() : previous_(THost::install(this)) {}
  ~TRecordingHost() override { THost::install(previous_); }
  void resetProgress() override { progressMaximum = progressPosition = 0; }
  void lengthenProgress() override { ++progressMaximum; }
  void raiseProgress() override { ++progressPosition; }
  void showMessage(const std::string& text) override { messages.push_back(text); }
  std::string programDirectory() override { return "./"; }

  std::vector<std::string> messages;
  int progressMaximum = 0;
  int progressPosition = 0;

 private:
  THost* previous_;
};

const TRecordingHost& host() { return dynamic_cast<const TRecordingHost&>(THost::getInstance()); }

// Writes down every record it is handed, with the attribute or text that
// identifies it.
class TRecordingTranslator : public TVazToSWFHelper {
 public:
  explicit TRecordingTranslator(std::vector<std::string>& calls) : calls_(calls) {}

  void processSettings(const TDomNode& n) override {
    const auto key = n.attribute("key");
    const auto value = n.attribute("value");
    if (key && value) TExecuteCommands::getInstance().settings().addSetting(*key, *value);
    add("Settings", n.attribute("key").value_or("?"));
  }
  void processTimeLine(const TDomNode&) override {
    add("TimeLine", TExecuteCommands::getInstance().settings().getSetting("frameRate"));
  }
  void processLayer(const TDomNode& n) override {
    TExecuteLayer::frameNr = 1;
    add("Layer", n.attribute("name").value_or("?"));
  }
  void processjtapElement(const TDomNode& n) override {
    add("dedaElement", n.attribute("elementType").value_or("?") +
                           " max=" + std::to_string(host().progressMaximum));
  }
  void processSlide(const TDomNode& n) override {
    if (n.attribute("duration") == "boom") throw std::runtime_error("Slide failed");
    add("Slide", n.attribute("duration").value_or("?"));
  }
  void processSlideName(const TDomNode& n) override { add("SlideName", n.text()); }
  void processProperty(const TDomNode& n) override {
    add("Property", n.attribute("name").value_or("?") + "=" + n.text());
  }
  void processBehaviour(const TDomNode& n) override {
    TExecuteBehaviour& executor = TExecuteCommands::getInstance().behaviour();
    add("Behaviour",
        n.attribute("type").value_or("?") + (executor.currentBehaviour ? " current" : " none"));
    if (n.attribute("type") == "sync") executor.currentBehaviour = fakeBehaviour();
  }
  void processBevElement(const TDomNode& n) override {
    add("BevElement", n.firstChildElement().attribute("value").value_or("-"));
  }
  void processBevSetting(const TDomNode&) override {
    add("BevSetting",
        TExecuteCommands::getInstance().behaviour().currentBehaviour ? "current" : "none");
  }
  void processSwitchValue(const TDomNode& n) override { add("SwitchValue", n.nodeName()); }
  void processSnapShot(const TDomNode& n) override { add("Snapshot", n.nodeName()); }
  void processFlashScript(const TDomNode& n) override { add("FlashScript", n.text()); }
  void processPair(const TDomNode& n) override { add("Pair", n.text()); }
  void processInternalData(const TDomNode& n) override {
    add("InternalData", n.attribute("dataName").value_or("?"));
  }
  void completeMovie() override { calls_.push_back("complete"); }

 private:
  void add(const std::string& what, const std::string& detail) {
    calls_.push_back(what + ":" + detail);
  }
  static TBehaviour* fakeBehaviour() {
    static int dummy;
    return reinterpret_cast<TBehaviour*>(&dummy);
  }
  std::vector<std::string>& calls_;
};

class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TWarnErrorLog::getInstance().clear();
    TExecuteCommands::resetRunState();
    dir_ = freshTestDir("vaz_parser");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    TWarnErrorLog::getInstance().clear();
    TExecuteCommands::resetRunState();
  }

  std::string write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // Parses text as a file and returns the records the translator saw.
  std::vector<std::string> parse(const std::string& text, std::string* out = nullptr) {
    std::vector<std::string> calls;
    const std::string file = write("doc.vaz", text);
    {
      TVazXMLParser parser(std::make_unique<TRecordingTranslator>(calls));
      ::testing::internal::CaptureStdout();
      parser.parseXMLfromFile(file);
      const std::string printed = ::testing::internal::GetCapturedStdout();
      if (out) *out = printed;
    }
    return calls;
  }

  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    for (const TLogInfo& e : TWarnErrorLog::getInstance().entries()) lines.push_back(e.message);
    return lines;
  }

  TRecordingHost host_;
  fs::path dir_;
};

using Strings = std::vector<std::string>;

TEST_F(ParserTest, WalksInDocumentOrderAndLogsTheDocument) {
  const std::string file = (dir_ / "doc.vaz").string();
  std::string printed;
  const Strings calls = parse(
      "<?xml version=\"1.0\"?>\n"
      "<dedaCourse>\n"
      "  <Settings key=\"frameRate\" value=\"12\"/>\n"
      "  <TimeLine/>\n"
      "  <Layer name=\"L1\" level=\"0\" visible=\"yes\">\n"
      "    <Slide duration=\"3\"><SlideName> Intro </SlideName>\n"
      "      <dedaElement elementType=\"Shape\">\n"
      "        <Property name=\"x\">12.5</Property>\n"
      "        <property name=\"y\">1</property>\n"
      "        <Group><Property name=\"z\">inside unknown</Property></Group>\n"
      "      </dedaElement>\n"
      "    </Slide>\n"
      "  </Layer>\n"
      "</dedaCourse>\n",
      &printed);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(calls, (Strings{"Settings:frameRate", "TimeLine:12", "Layer:L1", "Slide:3",
                            "SlideName:Intro", "dedaElement:Shape max=1", "Property:x=12.5",
                            "Property:z=inside unknown", "complete"}));
  EXPECT_EQ(logLines(), (Strings{file, "dedaCourse", "1", "#document ( ntDocument_Node",
                                 "Key \"dedaCourse\" not found", "Key \"property\" not found",
                                 "Key \"Group\" not found"}));
  // The table, and the document settings with it, are gone after the parse.
  EXPECT_FALSE(TExecuteCommands::hasInstance());
  // The frame context is process-wide and stays.
  EXPECT_EQ(TExecuteLayer::frameNr, 1);
}

TEST_F(ParserTest, AFailingRecordIsLoggedAndItsChildrenStillWalked) {
  const Strings calls = parse(
      "<dedaCourse><Slide duration=\"boom\"><SlideName>A</SlideName></Slide>"
      "<Slide duration=\"2\"/></dedaCourse>");
  EXPECT_EQ(calls, (Strings{"SlideName:A", "Slide:2", "complete"}));
  const Strings lines = logLines();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[5], "Slide failed");
}

TEST_F(ParserTest, ProgressAndBehaviourContext) {
  const Strings calls = parse(
      "<dedaCourse>"
      "<dedaElement elementType=\"A\"/><dedaElement elementType=\"B\"/>"
      "<Behaviour type=\"sync\"><BevElement name=\"A\" slide=\"s\" order=\"0\">"
      "<Value value=\"v1\"/></BevElement></Behaviour>"
      "<BevSetting name=\"Rotation\">1</BevSetting>"
      "<Behaviour type=\"unknown\"/>"
      "<BevSetting name=\"Rotation\">2</BevSetting>"
      "</dedaCourse>");
  // Each element record lengthens the bar before it is translated.
  EXPECT_EQ(calls, (Strings{"dedaElement:A max=1", "dedaElement:B max=2", "Behaviour:sync none",
                            "BevElement:v1", "BevSetting:current", "Behaviour:unknown none",
                            "BevSetting:none", "complete"}));
  EXPECT_EQ(host_.progressMaximum, 2);
  EXPECT_EQ(host_.progressPosition, 0);
}

TEST_F(ParserTest, ParseFailuresPrintOneLineAndWalkNothing) {
  std::string printed;
  Strings calls = parse("<dedaCourse><Slide duration=\"1\"></dedaCourse>", &printed);
  EXPECT_EQ(calls, (Strings{"complete"}));
  EXPECT_EQ(printed.rfind("Unbekannter Fehler!: ", 0), 0u) << printed;
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
  EXPECT_TRUE(logLines().empty());

  std::vector<std::string> none;
  TVazXMLParser parser(std::make_unique<TRecordingTranslator>(none));
  ::testing::internal::CaptureStdout();
  parser.parseXMLfromFile((dir_ / "missing.vaz").string());
  printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "Cannot open file \"" + (dir_ / "missing.vaz").string() +
                         "\". No such file or directory\n");
  EXPECT_TRUE(none.empty());
  EXPECT_FALSE(TExecuteCommands::hasInstance());
}

TEST_F(ParserTest, DoctypeShowsEntitiesAndTheDocumentIsConverted) {
  const Strings calls = parse(
      "<!DOCTYPE dedaCourse [<!ENTITY who \"world\"><!ENTITY greet \"hello &who;\">]>"
      "<dedaCourse><Property name=\"n&amp;m\">&greet;!</Property></dedaCourse>");
  EXPECT_EQ(host_.messages, (Strings{"Entities"}));
  EXPECT_EQ(calls, (Strings{"Property:n&m=hello world!", "complete"}));
  const Strings lines = logLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1], "dedaCourse");  // the document type is the first child
  EXPECT_EQ(lines[2], "2");
}

TEST_F(ParserTest, EntityBombEndsQuickly) {
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE dedaCourse [<!ENTITY l0 \"lol\">";
  for (int i = 1; i <= 10; ++i) {
    bomb += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) bomb += "&l" + std::to_string(i - 1) + ";";
    bomb += "\">";
  }
  bomb +=
      "]><dedaCourse><Property name=\"p\">&l10;</Property><SlideName>&l10;</SlideName>"
      "</dedaCourse>";
  const auto start = std::chrono::steady_clock::now();
  std::string printed;
  const Strings calls = parse(bomb, &printed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // Refused either by the parser's limits or by the text budget; never expanded.
  for (const std::string& call : calls) EXPECT_LT(call.size(), 100u);
  EXPECT_FALSE(printed.empty() && logLines().size() < 6) << printed;
}

TEST_F(ParserTest, LargeButLegalExpansionIsCutOffWhenTextIsRead) {
  // Within the parser's limits, but 30 references to 200000 characters would
  // make a 6 MB text.
  std::string text = "<!DOCTYPE dedaCourse [<!ENTITY big \"" + std::string(200000, 'x') +
                     "\">]><dedaCourse><SlideName>";
  for (int i = 0; i < 30; ++i) text += "&big;";
  text += "</SlideName><SlideName>&big;</SlideName></dedaCourse>";
  const Strings calls = parse(text);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "SlideName:" + std::string(200000, 'x'));
  const Strings lines = logLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Text of an element is too large"), lines.end());
}

TEST_F(ParserTest, ExternalEntitiesAreNeitherLoadedNorSubstituted) {
  const std::string secret = write("secret.txt", "TOP-SECRET");
  const std::string dtd = write("leak.dtd", "<!ENTITY leak \"TOP-SECRET\">");
  std::string printed;
  const Strings calls =
      parse("<!DOCTYPE dedaCourse SYSTEM \"" + dtd +
                "\" [\n"
                "<!ENTITY file SYSTEM \"file://" +
                secret +
                "\">\n"
                "<!ENTITY net SYSTEM \"http://127.0.0.1:9/x\">\n"
                "<!ENTITY % pe SYSTEM \"" +
                dtd +
                "\">\n%pe;\n]>\n"
                "<dedaCourse><Property name=\"a\">[&file;][&net;]</Property></dedaCourse>",
            &printed);
  for (const std::string& call : calls) EXPECT_EQ(call.find("TOP-SECRET"), std::string::npos);
  EXPECT_EQ(printed.find("TOP-SECRET"), std::string::npos);
  EXPECT_EQ(TWarnErrorLog::getInstance().getLogText().find("TOP-SECRET"), std::string::npos);
  // Not an error: the references simply stay empty.
  EXPECT_EQ(calls, (Strings{"Property:a=[][]", "complete"})) << printed;
}

TEST(DomNode, AttributesAndTextContent) {
  auto doc = TDomDocument::parseText(
      "<r><e a=\"\" b=\" x \"><!--c--> one <?pi data?><![CDATA[<two>]]>"
      "<i>three</i>\n</e><bare/><f>\n<!--x--><g value=\"v\"/><h/></f></r>");
  const TDomNode root = doc->documentElement();
  const TDomNodeList children = root.childNodes();
  ASSERT_EQ(children.size(), 3u);
  const TDomNode& e = children[0];
  EXPECT_TRUE(e.hasAttributes());
  EXPECT_EQ(e.attribute("a"), std::optional<std::string>(""));
  EXPECT_EQ(e.attribute("b"), std::optional<std::string>(" x "));  // values are not trimmed
  EXPECT_EQ(e.attribute("A"), std::nullopt);
  EXPECT_EQ(e.text(), "one <two>three");
  EXPECT_FALSE(children[1].hasAttributes());
  EXPECT_EQ(children[1].text(), "");
  EXPECT_EQ(children[2].firstChildElement().nodeName(), "g");
  EXPECT_FALSE(children[1].firstChildElement());
  EXPECT_EQ(doc->node().nodeName(), "#document");
  EXPECT_EQ(doc->node().nodeTypeName(), "ntDocument_Node");
  EXPECT_FALSE(doc->hasDocumentType());
}

}  // namespace
