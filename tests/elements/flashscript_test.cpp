// Flash scripts: the worked scripts to their byte code (decoded one action per
// line), and each kind of faulty line to its run-log line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviours/behaviour.h"
#include "builder/movie.h"
#include "builder/script.h"
#include "common/log.h"
#include "elements/flashscript.h"
#include "swf/actions.h"
#include "swf/bits.h"
#include "swf/stream.h"
#include "tests/support/listing.h"

namespace {




std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// var slide_name = slide; var B = new LinkedActionList(E, slide_name, event).
Listing list(const std::string& b, const std::string& slide, const std::string& event, const std::string& e) {
  return {"ConstantPool \"slide_name\" " + quoted(slide) + " " + quoted(b) + " " + quoted(event) + " " + quoted(e) +
              " \"LinkedActionList\"",
          "Push constant:0 constant:1", "DefineLocal", "Push constant:2 constant:3", "GetVariable",
          "Push constant:0", "GetVariable", "Push constant:4", "GetVariable", "Push 3 constant:5", "NewObject",
          "DefineLocal"};
}
Listing addTo(const std::string& l) {
  return {"Push 1 " + quoted(l), "GetVariable", "Push \"addAction\"", "CallMethod", "Pop"};
}
Listing hide(const std::string& e, const std::string& l, const char* cls = "HideAction") {
  return concat({{"Push " + quoted(e), "GetVariable", std::string("Push 1 \"") + cls + "\"", "NewObject"}, addTo(l)});
}
Listing pause(const std::string& l, const std::string& l2, const std::string& l3, int seconds) {
  return {"ConstantPool " + quoted(l2) + " " + quoted(l) + " \"setLinkedAction\" \"Pause\" \"addAction\" " + quoted(l3),
          "Push constant:0", "GetVariable", "Push 1 constant:1", "GetVariable", "Push constant:2", "CallMethod", "Pop",
          "Push " + std::to_string(seconds) + " 1 constant:3", "NewObject", "Push 1 constant:0", "GetVariable",
          "Push constant:4", "CallMethod", "Pop",
          "Push constant:5", "GetVariable", "Push 1 constant:0", "GetVariable", "Push constant:2", "CallMethod", "Pop"};
}

class FlashScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    TBehaviour::resetCounter();
    TWarnErrorLog::getInstance().clear();
    TFlashScript::setSlideLookup(nullptr);
  }
  void TearDown() override { TFlashScript::setSlideLookup(nullptr); }

  // Runs the script of element Btn on slide S1 (stage 800 x 600, the element 10 % x 20 %).
  Listing run(const std::string& text, bool wantComplete = true) {
    TFlashMovie movie(0, 0, 800, 600, 12, true);
    const TFlashScriptOwner owner{"S1", "S1Btn", 800, 600, 10, 20};
    EXPECT_EQ(TFlashScript::run(text, owner, movie), wantComplete) << text;
    return decode(movie);
  }
  static std::vector<std::string> logLines() {
    std::vector<std::string> lines;
    for (const auto& e : TWarnErrorLog::getInstance().entries()) lines.push_back(e.message);
    return lines;
  }
};

TEST_F(FlashScripts, HideOnPress) {
  EXPECT_EQ(run("script mPressed\r\n  hide $thisSlide Box\r\nend\r\n"),
            concat({list("bev_0", "S1", "EVENT_MPRESSED", "S1Btn"), hide("S1Box", "bev_0")}));
  EXPECT_TRUE(logLines().empty());
}

TEST_F(FlashScripts, CommandsIgnoreCaseEventsDoNot) {
  EXPECT_EQ(run("SCRIPT mClicked\nShow S2 Box\nEND"),
            concat({list("bev_0", "S1", "EVENT_MCLICKED", "S1Btn"), hide("S2Box", "bev_0", "ShowAction")}));
  TBehaviour::resetCounter();
  // The list is made with an undefined event; it never starts.
  EXPECT_EQ(run("script MCLICKED"), list("bev_0", "S1", "", "S1Btn"));
  EXPECT_EQ(logLines(), (std::vector<std::string>{
                            "FlashScript von S1Btn, Zeile 1 (script MCLICKED): unbekanntes Ereignis MCLICKED, die "
                            "Liste startet nie"}));
}

TEST_F(FlashScripts, OnlyTheLastOfTwoHidesIsMade) {
  EXPECT_EQ(run("script mPressed\nhide S1 A\nhide S1 B\nend"),
            concat({list("bev_0", "S1", "EVENT_MPRESSED", "S1Btn"), hide("S1B", "bev_0")}));
}

TEST_F(FlashScripts, SlideActions) {
  EXPECT_EQ(run("script mReleased\ngo slide Chapter2\nend\ngo next\nend\ngo prev\nend"),
            concat({list("bev_0", "S1", "EVENT_MRELEASED", "S1Btn"),
                    {"Push \"Chapter2\" 1 \"GotoSlideAction\"", "NewObject"}, addTo("bev_0"),
                    {"Push 0 \"NextSlideAction\"", "NewObject"}, addTo("bev_0"),
                    {"Push 0 \"PrevSlideAction\"", "NewObject"}, addTo("bev_0")}));
}

TEST_F(FlashScripts, DelaySplitsTheListInThree) {
  // bev_0 the list, bev_1 the hide, bev_2 the pause, bev_3 and bev_4 the
  // lists during and after it, bev_5 the show.
  EXPECT_EQ(run("script mPressed\nhide S1 A\ndelay 3\nshow S1 A\nend"),
            concat({list("bev_0", "S1", "EVENT_MPRESSED", "S1Btn"), hide("S1A", "bev_0"),
                    list("bev_3", "", "EVENT_LINKED", "S1Btn"), list("bev_4", "", "EVENT_LINKED", "S1Btn"),
                    pause("bev_0", "bev_3", "bev_4", 3), hide("S1A", "bev_4", "ShowAction")}));
}

TEST_F(FlashScripts, APauseIsMadeOnce) {
  // "end" after a delay, and a delay after a delay, add no second pause.
  EXPECT_EQ(run("script onEnter\ndelay 1\nend\ndelay 2"),
            concat({list("bev_0", "S1", "EVENT_ONENTER", "S1Btn"), list("bev_2", "", "EVENT_LINKED", "S1Btn"),
                    list("bev_3", "", "EVENT_LINKED", "S1Btn"), pause("bev_0", "bev_2", "bev_3", 1),
                    list("bev_5", "", "EVENT_LINKED", "S1Btn"), list("bev_6", "", "EVENT_LINKED", "S1Btn"),
                    pause("bev_3", "bev_5", "bev_6", 2)}));
}

TEST_F(FlashScripts, AnimationLinesShareOneAnimationUntilEnd) {
  // x and y of the same element: two Animate objects, X first; the
  // animated element's name is given to the lists a delay makes.
  const Listing animateXY = {
      "Push 10 440 -1 \"PROPERTY_X\"", "GetVariable", "Push \"S2Box\"", "GetVariable", "Push 5 \"Animate\"",
      "NewObject", "Push 1 \"bev_0\"", "GetVariable", "Push \"addAction\"", "CallMethod", "Pop",
      "Push 10 120 60 \"PROPERTY_Y\"", "GetVariable", "Push \"S2Box\"", "GetVariable", "Push 5 \"Animate\"",
      "NewObject", "Push 1 \"bev_0\"", "GetVariable", "Push \"addAction\"", "CallMethod", "Pop"};
  EXPECT_EQ(run("script mClicked\nanimate S2 Box y 0 10 10\nanimate S2 Box x current 50 10\nend\ndelay 1"),
            concat({list("bev_0", "S1", "EVENT_MCLICKED", "S1Btn"), animateXY,
                    // made again by the delay, with the same values
                    animateXY, list("bev_3", "", "EVENT_LINKED", "S2Box"), list("bev_4", "", "EVENT_LINKED", "S2Box"),
                    pause("bev_0", "bev_3", "bev_4", 1)}));
}

TEST_F(FlashScripts, AnAnimationThatWasMadeTakesNoMoreLines) {
  // After "end" the next line starts a new animation: B does not get A's x.
  const auto animate = [](const char* property, int end, const char* element) {
    return Listing{"Push 10 " + std::to_string(end) + " -1 \"" + property + "\"", "GetVariable",
                   std::string("Push \"") + element + "\"", "GetVariable", "Push 5 \"Animate\"", "NewObject",
                   "Push 1 \"bev_0\"", "GetVariable", "Push \"addAction\"", "CallMethod", "Pop"};
  };
  EXPECT_EQ(run("script mClicked\nanimate S1 A x current 50 10\nend\nanimate S1 B opacity current 30 10\nend"),
            concat({list("bev_0", "S1", "EVENT_MCLICKED", "S1Btn"), animate("PROPERTY_X", 440, "S1A"),
                    animate("PROPERTY_ALPHA", 30, "S1B")}));
}

TEST_F(FlashScripts, AnimateRelated) {
  EXPECT_EQ(run("script mDragged\nanimateRelated $thisSlide A S1 B alpha 5 20\nend"),
            concat({list("bev_0", "S1", "EVENT_MDRAGGED", "S1Btn"),
                    {"Push 20 5 \"PROPERTY_ALPHA\"", "GetVariable", "Push \"S1B\"", "GetVariable", "Push \"S1A\"",
                     "GetVariable", "Push 5 \"AnimateRelated\"", "NewObject"},
                    addTo("bev_0")}));
}

TEST_F(FlashScripts, FaultyLinesAreLoggedAndTheRestIsKept) {
  TFlashScript::setSlideLookup([](const std::string& s) { return s == "S1" || s == "S2"; });
  const std::string script =
      "hide S1 A\n"           // 1: before any list
      "end\n"                 // 2: nothing pending
      "script mPressed\n"     // 3
      "jump S1 A\n"           // 4: unknown command
      "animate S1 A size current 50 10\n"  // 5: unknown property (nothing animated)
      "go sideways\n"         // 6: unknown target, nothing pending
      "hide S1 A\n"           // 7
      "go somewhere\n"        // 8: keeps the hide
      "end\n"                 // 9: makes the hide
      "go slide Nowhere\n"    // 10: missing slide, still made
      "end\n"                 // 11
      "go slide S2\n"         // 12
      "end\n";                // 13
  const Listing lines = run(script);
  EXPECT_EQ(lines, concat({list("bev_0", "S1", "EVENT_MPRESSED", "S1Btn"), hide("S1A", "bev_0"),
                           {"Push \"Nowhere\" 1 \"GotoSlideAction\"", "NewObject"}, addTo("bev_0"),
                           {"Push \"S2\" 1 \"GotoSlideAction\"", "NewObject"}, addTo("bev_0")}));
  const std::string head = "FlashScript von S1Btn, Zeile ";
  EXPECT_EQ(logLines(), (std::vector<std::string>{
                            head + "1 (hide S1 A): keine Aktionsliste (\"script\" fehlt), Zeile ignoriert",
                            head + "2 (end): keine offene Aktion, Zeile ignoriert",
                            head + "4 (jump S1 A): unbekannter Befehl, Zeile ignoriert",
                            head + "5 (animate S1 A size current 50 10): unbekannte Eigenschaft size",
                            head + "6 (go sideways): unbekanntes Ziel sideways, die offene Aktion bleibt",
                            head + "8 (go somewhere): unbekanntes Ziel somewhere, die offene Aktion bleibt",
                            head + "10 (go slide Nowhere): Folie Nowhere nicht gefunden, die Aktion bleibt ohne Wirkung",
                        }));
}

TEST_F(FlashScripts, ShortLinesAndBadNumbersEndTheScript) {
  struct Case {
    std::string badLine;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"script", "zu wenige Angaben, Skript beendet"},
      {"hide S1", "zu wenige Angaben, Skript beendet"},
      {"show", "zu wenige Angaben, Skript beendet"},
      {"go", "zu wenige Angaben, Skript beendet"},
      {"go slide", "zu wenige Angaben, Skript beendet"},
      {"delay", "zu wenige Angaben, Skript beendet"},
      {"animate S1 A x current 50", "zu wenige Angaben, Skript beendet"},
      {"animateRelated S1 A S1 B x 5", "zu wenige Angaben, Skript beendet"},
      {"animate S1 A x current far 10", "Endwert far ist keine Zahl, Skript beendet"},
      {"animate S1 A x 1.5 20 10", "Startwert 1.5 ist keine ganze Zahl, Skript beendet"},
  };
  for (const Case& c : cases) {
    TBehaviour::resetCounter();
    TWarnErrorLog::getInstance().clear();
    // The hide before the bad line stays pending and is never made; the lines after it are not read.
    const Listing lines = run("script mPressed\nhide S1 A\n" + c.badLine + "\nend\nshow S1 B\nend", false);
    EXPECT_EQ(lines, list("bev_0", "S1", "EVENT_MPRESSED", "S1Btn")) << c.badLine;
    EXPECT_EQ(logLines(), (std::vector<std::string>{"FlashScript von S1Btn, Zeile 3 (" + c.badLine + "): " + c.problem}));
  }
}

}  // namespace
