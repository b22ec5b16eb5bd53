// A flash script longer than any real one is ended after the limit's number
// of commands; what it made before stays.
#include <gtest/gtest.h>

#include <string>

#include "behaviours/behaviour.h"
#include "builder/movie.h"
#include "common/limits.h"
#include "common/log.h"
#include "elements/flashscript.h"

namespace {

TEST(FlashScriptLimits, EndsAfterTheLimitsNumberOfCommands) {
  struct Case {
    size_t commands;  // after the "script" line
    bool complete;
  };
  for (const Case c : {Case{kMaxScriptCommands - 1, true}, Case{kMaxScriptCommands, false}}) {
    SCOPED_TRACE(c.commands);
    TBehaviour::resetCounter();
    TWarnErrorLog::getInstance().clear();
    std::string text = "script onRelease\n";
    for (size_t i = 0; i < c.commands; ++i) text += "hide S1 Box\n";
    TFlashMovie movie(0, 0, 800, 600, 12, true);
    const TFlashScriptOwner owner{"S1", "S1Btn", 800, 600, 10, 20};
    EXPECT_EQ(TFlashScript::run(text, owner, movie), c.complete);
    const auto& entries = TWarnErrorLog::getInstance().entries();
    const std::string expected = "FlashScript von S1Btn, Zeile " + std::to_string(kMaxScriptCommands + 1) +
                                 " (hide S1 Box): mehr als " + std::to_string(kMaxScriptCommands) +
                                 " Befehle, Skript beendet";
    const bool ended = !entries.empty() && entries.back().message == expected;
    EXPECT_EQ(ended, !c.complete) << (entries.empty() ? "" : entries.back().message);
  }
}

}  // namespace
