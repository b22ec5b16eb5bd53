#include "movie/swfmovie.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "builder/movie.h"
#include "common/log.h"
#include "common/settings.h"
#include "elements/element.h"
#include "resources/engine_data.h"
#include "swf/controls.h"
#include "swf/errors.h"
#include "swf/stream.h"
#include "swf/swfstream.h"
#include "tests/support/testdir.h"

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

// Notes what the timeline asks of it, with the frame being built.
class TStubElement : public TSwfElement {
 public:
  TStubElement(Strings& events, const std::string& slide, const std::string& name, uint8_t rank = 10)
      : events_(events), rank_(rank) {
    setProperty("slide", slide);
    setProperty("name", name);
  }
  void makeandpplace(TFlashMovie& movie, TSwfMovie*) override {
    events_.push_back("make " + getFullName() + " @" + std::to_string(movie.FramesCount + 1));
    if (failMake) throw std::runtime_error("cannot draw");
    if (takesId) movie.AddSprite();
    made_ = true;
  }
  void removeFromMovie(TFlashMovie& movie) override {
    events_.push_back("remove " + getFullName() + " @" + std::to_string(movie.FramesCount + 1));
    if (failRemove) throw std::runtime_error("cannot remove");
  }
  bool needsMake() const override { return !made_; }
  uint8_t getMakeRank() const override { return rank_; }

  bool failMake = false;
  bool failRemove = false;
  bool takesId = false;

 private:
  Strings& events_;
  uint8_t rank_;
  bool made_ = false;
};

class SwfMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDir("vaz_swfmovie");
    TWarnErrorLog::getInstance().clear();
    TNonParsedInfo& info = TNonParsedInfo::getInstance();
    info.clear();
    info.setValue("SwfFile", (dir_ / "out.swf").string());
    info.setValue("Format", "SWF");
    info.setValue("bgTransparent", "0");
  }
  void TearDown() override { fs::remove_all(dir_); }

  TStubElement* add(TSwfMovie& timeline, uint16_t frame, uint16_t duration, const std::string& slide,
                    const std::string& name, uint8_t rank = 10) {
    auto element = std::make_unique<TStubElement>(events, slide, name, rank);
    return static_cast<TStubElement*>(timeline.addObject(frame, duration, false, std::move(element)));
  }

  static Strings log() {
    Strings lines;
    for (const TLogInfo& e : TWarnErrorLog::getInstance().entries()) lines.push_back(e.message);
    return lines;
  }

  // Labels of the written frames, "" for a frame without one.
  static Strings frameLabels(const TFlashMovie& movie) {
    Strings labels(1);
    for (const auto& object : movie.ObjectList()) {
      if (auto* label = dynamic_cast<const TSWFFrameLabel*>(object.get())) labels.back() = label->Name;
      if (dynamic_cast<const TSWFShowFrame*>(object.get())) labels.emplace_back();
    }
    labels.pop_back();
    return labels;
  }

  fs::path dir_;
  Strings events;
};

TEST_F(SwfMovieTest, ExtendTimeLineGrowsBothListsAndLogs) {
  TSwfMovie timeline;
  timeline.extendTimeLine(1, 3);
  timeline.extendTimeLine(4, 1);
  timeline.extendTimeLine(5, 5);
  EXPECT_EQ(timeline.frameCount(), 9u);
  EXPECT_EQ(timeline.frameRemovals(8).size(), 0u);
  // A shorter range changes nothing; an empty or overflowing one neither,
  // also the empty one at frame 0 (a slide of duration 0 before any layer).
  TWarnErrorLog::getInstance().clear();
  timeline.extendTimeLine(1, 2);
  timeline.extendTimeLine(1, 0);
  timeline.extendTimeLine(65535, 2);
  timeline.extendTimeLine(0, 0);
  EXPECT_EQ(timeline.frameCount(), 9u);
  const Strings lines = log();
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[3], ">------ extendTimeLine: TimeLineObjList.Count=9 ------<");
  EXPECT_EQ(lines[4], ">------ extendTimeLine: frame=1 ------<");
  EXPECT_EQ(lines[5], ">------ extendTimeLine: duration=0 ------<");
}

TEST_F(SwfMovieTest, ElementsAreMadeInTheirFrameAndRemovedAfterTheirDuration) {
  TSwfMovie timeline;
  timeline.createMovie(320, 240, 12);
  timeline.extendTimeLine(1, 2);  // slide 1: frames 1-2
  add(timeline, 1, 2, "A", "one");
  timeline.extendTimeLine(3, 3);  // slide 2: frames 3-5
  add(timeline, 3, 3, "B", "two");
  // A second layer starts at frame 1 again.
  add(timeline, 1, 1, "L", "short");
  timeline.writeFrames();
  EXPECT_EQ(events, (Strings{"make Lshort @1", "make Aone @1", "remove Lshort @2", "remove Aone @3",
                             "make Btwo @3"}));
  EXPECT_EQ(timeline.getFlashMovie()->FramesCount, 5);
}

TEST_F(SwfMovieTest, RankFiveIsMadeLastAndOthersInReverseOrder) {
  TSwfMovie timeline;
  timeline.createMovie(320, 240, 12);
  add(timeline, 1, 1, "S", "first");
  add(timeline, 1, 1, "S", "arrange", 5);
  add(timeline, 1, 1, "S", "second");
  timeline.writeFrames();
  EXPECT_EQ(events, (Strings{"make Ssecond @1", "make Sfirst @1", "make Sarrange @1"}));
}

TEST_F(SwfMovieTest, DurationZeroStaysToTheEndWithoutAFailure) {
  TSwfMovie timeline;
  timeline.createMovie(320, 240, 12);
  timeline.extendTimeLine(1, 4);
  TWarnErrorLog::getInstance().clear();
  add(timeline, 1, 0, "S", "early");
  add(timeline, 3, 0, "S", "late");
  const Strings lines = log();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), ">------ !!!! Objekt einfügen nicht möglich !!!! ------<"), 0);
  EXPECT_EQ(lines[1], ">------ Objekt in Frame: 1  eingefügt ------<");
  timeline.writeFrames();
  EXPECT_EQ(events, (Strings{"make Searly @1", "make Slate @3"}));
}

TEST_F(SwfMovieTest, InsertionFailuresAreLoggedAndTheElementIsNeverMade) {
  TSwfMovie timeline;
  timeline.createMovie(320, 240, 12);
  timeline.extendTimeLine(1, 2);
  struct Case {
    uint16_t frame, duration;
    Strings lines;
    bool inFrame;
  };
  const std::vector<Case> cases = {
      {0, 1, {">------ Objekt in Frame: 0  einfügen ------<", ">------ !!!! Objekt einfügen nicht möglich !!!! ------<"}, false},
      {5, 1, {">------ Objekt in Frame: 5  einfügen ------<", ">------ !!!! Objekt einfügen nicht möglich !!!! ------<"}, false},
      // Its frame exists, its end does not: it stays in its frame, and only
      // the failure is logged after the attempt.
      {2, 3, {">------ Objekt in Frame: 2  einfügen ------<", ">------ !!!! Objekt einfügen nicht möglich !!!! ------<"}, true},
  };
  for (const Case& c : cases) {
    TWarnErrorLog::getInstance().clear();
    events.clear();
    TStubElement* element = add(timeline, c.frame, c.duration, "S", "x" + std::to_string(c.frame));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(log(), c.lines) << c.frame;
    element->setProperty("x", "5");  // later records still reach it
  }
  timeline.writeFrames();
  EXPECT_EQ(events, (Strings{"make Sx2 @2"}));
}

TEST_F(SwfMovieTest, LongLifeObjectsGoToFrameOne) {
  TSwfMovie timeline;
  timeline.createMovie(320, 240, 12);
  timeline.extendTimeLine(1, 3);
  TWarnErrorLog::getInstance().clear();
  timeline.addObject(0, 0, true, std::make_unique<TStubElement>(events, "", ""));
  EXPECT_EQ(log(), (Strings{">------ LongLife Objekt in Frame: 0 einfügen ------<"}));
  timeline.writeFrames();
  EXPECT_EQ(events, (Strings{"make  @1"}));
}

TEST_F(SwfMovieTest, FindElementLogsItsWalk) {
  TSwfMovie timeline;
  timeline.createMovie(320, 240, 12);
  timeline.extendTimeLine(1, 2);
  add(timeline, 1, 1, "Intro", "Box");
  TStubElement* target = add(timeline, 2, 1, "Intro", "Ball");
  TWarnErrorLog::getInstance().clear();
  EXPECT_EQ(timeline.findElement("intro", "BALL"), target);
  EXPECT_EQ(log(), (Strings{
                       ">------ !!!! Durchlaufe Elementliste !!!! ------<",
                       ">------ !!!! Objekt mit name: Box auf Slide: Intro !!!! ------<",
                       ">------ !!!! Durchlaufe Elementliste !!!! ------<",
                       ">------ !!!! Objekt mit name: Ball auf Slide: Intro !!!! ------<",
                       ">------ !!!! Objekt mit name: Ball auf Slide: Intro gefunden !!!! ------<",
                   }));
  TWarnErrorLog::getInstance().clear();
  EXPECT_EQ(timeline.findElement("Other", "Box"), nullptr);
  EXPECT_EQ(log().back(), ">------ !!!! Element finden nicht möglich !!!! ------<");
  EXPECT_EQ(log().size(), 5u);
}

TEST_F(SwfMovieTest, FrameLabelsFollowTheFrameIndex) {
  {
    TSwfMovie timeline;
    timeline.createMovie(320, 240, 12);
    timeline.extendTimeLine(1, 2);
    timeline.extendTimeLine(3, 2);
    for (const char* name : {"One", "Two", "Three"}) timeline.addFrameLabel(name);
    timeline.writeFrames();
    EXPECT_EQ(frameLabels(*timeline.getFlashMovie()), (Strings{"One", "Two", "Three", ""}));
  }
  {
    // Without slide names, frame 1 carries the slide of the element added last.
    TSwfMovie timeline;
    timeline.createMovie(320, 240, 12);
    timeline.extendTimeLine(1, 2);
    add(timeline, 1, 1, "First", "a");
    add(timeline, 2, 1, "Second", "b");
    timeline.writeFrames();
    EXPECT_EQ(frameLabels(*timeline.getFlashMovie()), (Strings{"Second", ""}));
  }
}

TEST_F(SwfMovieTest, FailingElementsDoNotStopTheFrames) {
  TSwfMovie timeline;
  timeline.createMovie(320, 240, 12);
  timeline.extendTimeLine(1, 2);
  add(timeline, 1, 1, "S", "good");
  add(timeline, 1, 1, "S", "bad")->failMake = true;
  add(timeline, 1, 1, "S", "stuck")->failRemove = true;
  add(timeline, 1, 1, "S", "later");
  timeline.writeFrames();
  // A failed removal drops the rest of that frame's removals.
  EXPECT_EQ(events, (Strings{"make Slater @1", "make Sstuck @1", "make Sbad @1", "make Sgood @1",
                             "remove Sgood @2", "remove Sbad @2", "remove Sstuck @2"}));
  EXPECT_EQ(timeline.getFlashMovie()->FramesCount, 2);
  const Strings lines = log();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Element Sbad nicht erstellt: cannot draw"), lines.end());
}

TEST_F(SwfMovieTest, RunningOutOfIdsEndsTheRunWithoutAMovie) {
  // An element that cannot get an id must not leave a movie that looks
  // complete: the run stops, naming where it ran out, and writes nothing.
  TSwfMovie timeline;
  timeline.createMovie(320, 240, 12);
  timeline.extendTimeLine(1, 2);
  for (const char* name : {"a", "b", "c"}) add(timeline, 1, 1, "Intro", name)->takesId = true;
  add(timeline, 2, 1, "Second", "late")->takesId = true;
  timeline.getFlashMovie()->NextCharacterId = 65534;  // room for two more
  try {
    timeline.complete();
    FAIL() << "completed without ids";
  } catch (const ESWFCapacityError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("slide \"Intro\", element \"a\""), std::string::npos) << what;
    EXPECT_NE(what.find("All 65535 character ids are in use"), std::string::npos) << what;
  }
  EXPECT_EQ(events, (Strings{"make Introc @1", "make Introb @1", "make Introa @1"}));
  EXPECT_FALSE(fs::exists(dir_ / "out.swf"));
}

TEST_F(SwfMovieTest, CompletionWritesACompressedVersion8MovieWithTheEngine) {
  for (const char* transparent : {"0", "-1"}) {
    TNonParsedInfo::getInstance().setValue("bgTransparent", transparent);
    TSwfMovie timeline;
    timeline.createMovie(400, 300, 24);
    TSWFRGB& colour = timeline.getFlashMovie()->BackgroundColor();
    colour.R = 10;
    timeline.getFlashMovie()->UseBackgroundColor = std::string(transparent) == "0";
    timeline.extendTimeLine(1, 3);
    timeline.complete();

    const std::string file = (dir_ / "out.swf").string();
    TFileStream stream(file, TFileStream::Mode::Read);
    TSWFStreamReader reader(stream);
    ASSERT_TRUE(reader.IsValid) << transparent;
    EXPECT_EQ(reader.Signature, "CWS");
    EXPECT_EQ(reader.Version, 8);
    EXPECT_EQ(reader.FramesCount, 3);
    EXPECT_EQ(reader.MovieRect.Right, 8000);
    EXPECT_EQ(reader.MovieRect.Bottom, 6000);
    reader.ParseTags(true, false);
    int backgrounds = 0, exports = 0;
    for (size_t i = 0; i < reader.TagCount(); ++i) {
      const TSWFObject* tag = reader.TagInfo(i).SWFObject.get();
      if (!tag) continue;
      if (tag->TagID == 9) ++backgrounds;
      if (tag->TagID == 56) ++exports;
    }
    EXPECT_EQ(backgrounds, std::string(transparent) == "0" ? 1 : 0) << transparent;
    EXPECT_GE(exports, 39) << "engine classes in frame 1";
  }
}

TEST_F(SwfMovieTest, EngineOpensFrameOneUnderIdsFromOne) {
  // What the output must carry of the engine: every tag in order but its End,
  // background colour and frame ends, with ids renumbered from 1 and the
  // export names kept.
  TMemoryStream engineData(kEngineMovie, kEngineMovieSize);
  TSWFStreamReader engine(engineData);
  engine.ParseTags(true, false);
  engine.RenumberIDs(1);
  std::vector<uint16_t> codes;
  std::vector<std::pair<std::string, uint16_t>> exports;
  for (size_t i = 0; i < engine.TagCount(); ++i) {
    const TSWFTagInfo& tag = engine.TagInfo(i);
    if (tag.TagID == 0 || tag.TagID == 1 || tag.TagID == 9) continue;
    codes.push_back(tag.TagID);
    if (auto* list = dynamic_cast<const TSWFExportAssets*>(tag.SWFObject.get())) {
      for (const TSWFAsset& asset : list->Assets) exports.emplace_back(asset.Name, asset.ID);
    }
  }
  ASSERT_GE(exports.size(), 39u);

  TSwfMovie timeline;
  timeline.createMovie(400, 300, 12);
  timeline.extendTimeLine(1, 2);
  timeline.complete();
  TFileStream stream((dir_ / "out.swf").string(), TFileStream::Mode::Read);
  TSWFStreamReader output(stream);
  output.ParseTags(true, false);
  std::vector<uint16_t> outCodes;
  std::vector<std::pair<std::string, uint16_t>> outExports;
  ASSERT_EQ(output.TagInfo(0).TagID, 9);  // the movie's own background
  for (size_t i = 1; i < output.TagCount() && output.TagInfo(i).TagID != 1; ++i) {
    const TSWFTagInfo& tag = output.TagInfo(i);
    outCodes.push_back(tag.TagID);
    if (auto* list = dynamic_cast<const TSWFExportAssets*>(tag.SWFObject.get())) {
      for (const TSWFAsset& asset : list->Assets) outExports.emplace_back(asset.Name, asset.ID);
    }
  }
  EXPECT_EQ(outCodes, codes);
  EXPECT_EQ(outExports, exports);
  EXPECT_EQ(output.FramesCount, 2);
}

TEST_F(SwfMovieTest, CompletionPackagesAndCleansUp) {
  fs::create_directories(dir_ / "vaz_img_vaz");
  std::ofstream((dir_ / "ausgabe.bmp").string()) << "BM";
  TNonParsedInfo::getInstance().setValue("Format", "EXE");
  TSwfMovie timeline;
  timeline.createMovie(100, 100, 12);
  // No player beside the program: the error reaches the caller and the movie stays.
  EXPECT_THROW(timeline.complete(), std::exception);
  EXPECT_TRUE(fs::exists(dir_ / "out.swf"));
  EXPECT_TRUE(fs::exists(dir_ / "ausgabe.bmp"));

  TNonParsedInfo::getInstance().setValue("Format", "SWF");
  TSwfMovie second;
  second.createMovie(100, 100, 12);
  second.complete();
  EXPECT_FALSE(fs::exists(dir_ / "vaz_img_vaz"));
  EXPECT_FALSE(fs::exists(dir_ / "ausgabe.bmp"));
}

TEST_F(SwfMovieTest, WithoutATimeLineRecordNothingIsWritten) {
  TSwfMovie timeline;
  timeline.extendTimeLine(1, 1);
  add(timeline, 1, 1, "S", "a");
  timeline.complete();
  EXPECT_FALSE(fs::exists(dir_ / "out.swf"));
  EXPECT_TRUE(events.empty());
}

}  // namespace
