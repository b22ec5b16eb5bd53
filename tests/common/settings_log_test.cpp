#include <gtest/gtest.h>

#include "common/convert.h"
#include "common/log.h"
#include "common/settings.h"

namespace {

class SettingsAndLog : public ::testing::Test {
 protected:
  void SetUp() override {
    TNonParsedInfo::getInstance().clear();
    TWarnErrorLog::getInstance().clear();
  }
  void TearDown() override { SetUp(); }
};

TEST_F(SettingsAndLog, AbsentValuesReadAsEmpty) {
  TNonParsedInfo& info = TNonParsedInfo::getInstance();
  EXPECT_EQ(info.getValue("SwfFile"), "");
  EXPECT_EQ(info.getValue(""), "");
  info.setValue("SwfFile", "a.swf");
  EXPECT_EQ(info.getValue("SwfFile"), "a.swf");
  EXPECT_EQ(info.getValue("swffile"), "");
  info.clear();
  EXPECT_EQ(info.getValue("SwfFile"), "");
  EXPECT_THROW(info.setValue("", "x"), EHashInvalidKeyError);
}

TEST_F(SettingsAndLog, DumpListsEachKeyOnceInBucketOrder) {
  TNonParsedInfo& info = TNonParsedInfo::getInstance();
  info.debug();  // nothing stored: no lines
  EXPECT_TRUE(TWarnErrorLog::getInstance().entries().empty());

  // The run's keys, in the order the run writes them.
  info.setValue("VazDirPath", "/p/");
  info.setValue("SwfFile", "/p/show.swf");
  info.setValue("embedded", "0");
  info.setValue("bgTransparent", "0");
  info.setValue("Format", "SWF");
  info.setValue("boardWidth", "1024");
  info.setValue("boardHeight", "768");
  info.setValue("sync", "FALSE");
  info.setValue("Format", "HTML");  // stored twice: one line, last value
  info.debug();
  EXPECT_EQ(TWarnErrorLog::getInstance().getLogText(),
            "Key \"sync\" has value \"FALSE\".\r\n"
            "Key \"embedded\" has value \"0\".\r\n"
            "Key \"bgTransparent\" has value \"0\".\r\n"
            "Key \"Format\" has value \"HTML\".\r\n"
            "Key \"boardHeight\" has value \"768\".\r\n"
            "Key \"SwfFile\" has value \"/p/show.swf\".\r\n"
            "Key \"VazDirPath\" has value \"/p/\".\r\n"
            "Key \"boardWidth\" has value \"1024\".\r\n");
}

TEST_F(SettingsAndLog, LogTextKeepsOnlyMessagesEachEndedByCrLf) {
  TWarnErrorLog& log = TWarnErrorLog::getInstance();
  EXPECT_EQ(log.getLogText(), "");
  log.addWarnError(1, "TVazToSWFHelper.processLayer", "first");
  log.addInfo("TNonParsedInfo.debug", "");
  log.addInfo("X", "Benötigtes Attribut nicht deklariert");
  EXPECT_EQ(log.getLogText(), "first\r\n\r\nBenötigtes Attribut nicht deklariert\r\n");
}

TEST(Convert, IntegersAndBooleansTheWayTheRunReadsThem) {
  struct {
    const char* text;
    bool isInt;
    int intValue;
    bool isBool;
    bool boolValue;
  } cases[] = {
      {"0", true, 0, true, false},
      {"-1", true, -1, true, true},
      {"+17", true, 17, true, true},
      {"2147483647", true, 2147483647, true, true},
      {"-2147483648", true, -2147483647 - 1, true, true},
      {"2147483648", false, 0, false, false},
      {"TRUE", false, 0, true, true},
      {"fAlSe", false, 0, true, false},
      {"yes", false, 0, false, false},
      {"", false, 0, false, false},
      {"-", false, 0, false, false},
      {" 5", false, 0, false, false},
      {"1.5", false, 0, false, false},
  };
  for (const auto& c : cases) {
    int i = 0;
    EXPECT_EQ(tryStrToInt(c.text, i), c.isInt) << c.text;
    if (c.isInt) {
      EXPECT_EQ(i, c.intValue) << c.text;
    }
    bool b = false;
    EXPECT_EQ(tryStrToBool(c.text, b), c.isBool) << c.text;
    if (c.isBool) {
      EXPECT_EQ(b, c.boolValue) << c.text;
    }
  }
  try {
    strToInt("12a");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12a' is not a valid integer value");
  }
  try {
    strToBool("maybe");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'maybe' is not a valid boolean value");
  }
  EXPECT_EQ(boolToStr(true), "-1");
  EXPECT_EQ(boolToStr(false), "0");
}

}  // namespace
