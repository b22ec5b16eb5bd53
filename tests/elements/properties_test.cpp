// Property groups: one conversion table per group (keys, values, what is
// read back, which values fail and what the run log then says), plus the
// number texts and the line splitting of the internal data.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/convert.h"
#include "common/log.h"
#include "elements/properties.h"

namespace {

std::string failureLine(const std::string& key, const std::string& value) {
  return "Konvertierung von key(" + key + ")= value(" + value + ") fehlgeschlagen";
}

// One case: the pairs are set in order on a fresh group; the result of the
// last setProperty, the value read afterwards and the run log are checked.
// A failing case names the last pair in its single log line.
template <class G>
struct TGroupCase {
  std::vector<std::pair<std::string, std::string>> sets;
  bool accepted;
  std::function<std::string(const G&)> read;
  std::string expected;
  bool fails = false;
};

template <class G>
std::function<std::string(const G&)> readBack(const std::string& key) {
  return [key](const G& group) {
    std::string value = "(untouched)";
    group.getProperty(key, value);
    return value;
  };
}

std::string yesNo(bool b) { return b ? "yes" : "no"; }

template <class G, class... Args>
void runGroupCases(const std::vector<TGroupCase<G>>& cases, Args... ctorArgs) {
  for (size_t i = 0; i < cases.size(); ++i) {
    const TGroupCase<G>& c = cases[i];
    const auto& last = c.sets.back();
    SCOPED_TRACE("case " + std::to_string(i) + ": " + last.first + "=" + last.second);
    TWarnErrorLog::getInstance().clear();
    G group(ctorArgs...);
    bool result = false;
    for (const auto& [key, value] : c.sets) result = group.setProperty(key, value);
    EXPECT_EQ(result, c.accepted);
    EXPECT_EQ(c.read(group), c.expected);
    const auto& log = TWarnErrorLog::getInstance().entries();
    if (c.fails) {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].message, failureLine(last.first, last.second));
    } else {
      EXPECT_TRUE(log.empty()) << log.front().message;
    }
  }
  TWarnErrorLog::getInstance().clear();
}

TEST(PropertyGroups, Basic) {
  using G = TPpBasic;
  const auto name = [](const G& g) { return g.getName(); };
  const auto dragable = [](const G& g) { return yesNo(g.isDragable()); };
  runGroupCases<G>({
      {{{"name", "Box1"}}, true, name, "Box1"},
      {{{"slide", "Intro"}}, true, [](const G& g) { return g.getSlide(); }, "Intro"},
      {{{"x", "12.5"}}, true, readBack<G>("x"), "12.5"},
      {{{"y", "1E3"}}, true, readBack<G>("y"), "1000"},
      {{{"width", "0.1"}}, true, readBack<G>("width"), "0.1"},
      {{{"height", "-7"}}, true, readBack<G>("height"), "-7"},
      {{{"x", "12.5"}, {"x", "abc"}}, true, readBack<G>("x"), "12.5", true},
      {{{"x", "1,5"}}, true, readBack<G>("x"), "0", true},
      {{{"x", ""}}, true, readBack<G>("x"), "0", true},
      // Case matters: these belong to no group key here.
      {{{"X", "5"}}, false, readBack<G>("x"), "0"},
      {{{"Width", "5"}}, false, readBack<G>("width"), "0"},
      {{{"dragable", "TRUE"}}, true, dragable, "yes"},
      {{{"dragable", "1"}}, true, dragable, "no"},
      {{{"dragable", "true"}, {"dragable", "maybe"}}, true, dragable, "no"},
      {{{"FlashScript", "line 1\r\nline 2"}}, true, [](const G& g) { return g.getFlashScript(); },
       "line 1\r\nline 2"},
      // Only the geometry is read back.
      {{{"name", "Box1"}}, true, readBack<G>("name"), ""},
  });
}

TEST(PropertyGroups, Transform) {
  using G = TPpTransform;
  runGroupCases<G>({
      {{{"rotation", "90"}}, true, readBack<G>("rotation"), "90"},
      {{{"rotation", "-90"}}, true, readBack<G>("rotation"), "65446"},
      {{{"rotation", "65536"}}, true, readBack<G>("rotation"), "0"},
      {{{"rotation", "45"}, {"rotation", "9.5"}}, true, readBack<G>("rotation"), "45", true},
      {{{"xShear", "-5"}}, true, readBack<G>("xShear"), "-5"},
      {{{"xShear", "200"}}, true, readBack<G>("xShear"), "-56"},
      {{{"yShear", "x"}}, true, readBack<G>("yShear"), "0", true},
      {{{"order", "front"}}, true, [](const G& g) { return g.getOrder(); }, "front"},
      // Unknown or unread keys read back as the number 0.
      {{{"order", "front"}}, true, readBack<G>("order"), "0"},
      {{{"Rotation", "10"}}, false, readBack<G>("whatever"), "0"},
  });
}

TEST(PropertyGroups, Stroke) {
  using G = TPpStroke;
  const auto color = [](const G& g) {
    TSWFRGBRec c = g.getColor();
    return std::to_string(c.R) + "," + std::to_string(c.G) + "," + std::to_string(c.B);
  };
  const auto active = [](const G& g) { return yesNo(g.isActive()); };
  runGroupCases<G>({
      {{{"red", "256"}}, true, readBack<G>("red"), "0"},
      {{{"red", "300"}, {"green", "7"}, {"blue", "-1"}}, true, color, "44,7,255"},
      {{{"green", "0x10"}}, true, readBack<G>("green"), "0", true},
      {{{"Width", "3.5"}}, true, readBack<G>("Width"), "3.5"},
      {{{"width", "3.5"}}, false, readBack<G>("Width"), "2"},
      {{{"Activate", "FALSE"}}, true, active, "no"},
      {{{"Activate", "false"}, {"Activate", "7"}}, true, active, "yes"},
      {{{"Activate", "false"}, {"Activate", "yes"}}, true, active, "no", true},
      {{{"Dashes", "258"}}, true, [](const G& g) { return std::to_string(g.getDashes()); }, "2"},
      {{{"Activate", "false"}}, true, readBack<G>("Activate"), "0"},
      {{{"blue", "9"}}, true, readBack<G>("nothing"), "0"},
  });
}

TEST(PropertyGroups, Compositing) {
  using G = TPpCompositing;
  runGroupCases<G>({
      {{{"opacity", "100"}}, true, readBack<G>("opacity"), "255"},
      {{{"opacity", "50"}}, true, readBack<G>("opacity"), "128"},
      {{{"opacity", "33"}}, true, readBack<G>("opacity"), "84"},
      {{{"opacity", "0"}}, true, readBack<G>("opacity"), "0"},
      {{{"opacity", "150"}}, true, readBack<G>("opacity"), "383"},
      {{{"opacity", "-10"}}, true, readBack<G>("opacity"), "-25"},
      {{{"opacity", "abc"}}, true, readBack<G>("opacity"), "255", true},
      // A percentage whose 0..255 value leaves 32 bits is refused, not wrapped.
      {{{"opacity", "2147483647"}}, true, readBack<G>("opacity"), "255", true},
      {{{"antiAliasing", "TRUE"}}, true, readBack<G>("antiAliasing"), "-1"},
      {{{"antiAliasing", "0"}}, true, readBack<G>("antiAliasing"), "0"},
      {{{"antiAliasing", "off"}}, true, readBack<G>("antiAliasing"), "-1", true},
      {{{"Opacity", "10"}}, false, readBack<G>("Opacity"), "0"},
  });
}

TEST(PropertyGroups, PolygonArcAndRoundRectangle) {
  runGroupCases<TPpN_Polygon>({
      {{{"NumEdge", "6"}}, true, readBack<TPpN_Polygon>("NumEdge"), "6"},
      {{{"NumEdge", "6"}, {"NumEdge", "six"}}, true, readBack<TPpN_Polygon>("NumEdge"), "6", true},
      {{{"numedge", "6"}}, false, readBack<TPpN_Polygon>("other"), ""},
  });
  runGroupCases<TPpArc>({
      {{{"closure", "PIE"}}, true, readBack<TPpArc>("closure"), "PIE"},
      {{{"angleStart", "-45.5"}}, true, readBack<TPpArc>("angleStart"), "-45.5"},
      {{{"angleExtent", "270"}, {"angleExtent", "2x"}}, true, readBack<TPpArc>("angleExtent"), "270", true},
      {{{"AngleStart", "1"}}, false, readBack<TPpArc>("AngleStart"), ""},
  });
  runGroupCases<TPpRoundRectangle>({
      {{{"arcWidth", "12.25"}}, true, readBack<TPpRoundRectangle>("arcWidth"), "12.25"},
      {{{"arcHeight", "."}}, true, readBack<TPpRoundRectangle>("arcHeight"), "0", true},
      {{{"archeight", "3"}}, false, readBack<TPpRoundRectangle>("archeight"), ""},
  });
}

TEST(PropertyGroups, ImageSourceTextAndArrange) {
  runGroupCases<TPpImgSource>({
      {{{"imgSource", "pics\\a.png"}}, true, readBack<TPpImgSource>("imgSource"), "pics\\a.png"},
      {{{"renderType", "smooth"}}, true, readBack<TPpImgSource>("renderType"), "smooth"},
      {{{"ImgSource", "a"}}, false, readBack<TPpImgSource>("ImgSource"), ""},
  });
  runGroupCases<TPpText>({
      {{{"text", "Hallo Welt"}}, true, readBack<TPpText>("text"), "Hallo Welt"},
      {{{"editable", "x"}}, true, readBack<TPpText>("editable"), "-1", true},
      {{{"editable", "1"}}, true, readBack<TPpText>("editable"), "-1"},
      {{{"editable", "false"}, {"editable", "yes"}}, true, readBack<TPpText>("editable"), "0", true},
      {{{"fontSize", "18"}}, true, readBack<TPpText>("fontSize"), "18"},
      {{{"fontSize", "70000"}}, true, readBack<TPpText>("fontSize"), "4464"},
      {{{"fontSize", "big"}}, true, readBack<TPpText>("fontSize"), "12", true},
  });
  runGroupCases<TPpArrange>({
      {{{"check_element", "Check"}}, true, readBack<TPpArrange>("check_element"), "Check"},
      {{{"solve_element", "Solve"}}, true, readBack<TPpArrange>("solve_element"), "Solve"},
      {{{"name", "n"}}, false, readBack<TPpArrange>("arrangement"), "vertical"},
      {{{"arrangement", "horizontal"}}, true, readBack<TPpArrange>("arrangement"), "horizontal"},
  });
}

TEST(PropertyGroups, BackgroundColour) {
  const auto packed = [](const TPpBgColor& g) { return std::to_string(g.getColor()); };
  runGroupCases<TPpBgColor>({
      {{{"background_red", "300"}}, true, readBack<TPpBgColor>("background_red"), "44"},
      {{{"background_red", "1"}, {"background_green", "2"}, {"background_blue", "3"}}, true, packed,
       std::to_string(0x030201)},
      {{{"background_blue", "blue"}}, true, readBack<TPpBgColor>("background_blue"), "0", true},
      {{{"red", "1"}}, false, readBack<TPpBgColor>("red"), ""},
  });
  // The second constructor: the button's grey.
  runGroupCases<TPpBgColor>({{{{"background_green", "255"}}, true, packed, std::to_string(0xCCFFCC)}}, 204, 204,
                            204);
}

TEST(PropertyGroups, Fill) {
  using G = TPpFill;
  const auto color = [](const G& g) { return std::to_string(g.getColor()); };
  const auto grad = [](const G& g) { return std::to_string(g.getGradColor()); };
  const auto positions = [](const G& g) {
    return floatToStr(g.getGradPos1X()) + " " + floatToStr(g.getGradPos1Y()) + " " +
           floatToStr(g.getGradPos2X()) + " " + floatToStr(g.getGradPos2Y());
  };
  runGroupCases<G>({
      {{{"Unknown", "x"}}, false, readBack<G>("FillMode"), "Color"},
      {{{"Unknown", "x"}}, false, color, std::to_string(130 | 230 << 8 | 130 << 16)},
      {{{"Unknown", "x"}}, false, grad, std::to_string(0xFFFFFF)},
      {{{"Unknown", "x"}}, false, positions, "0 0 100 100"},
      {{{"FillMode", "RoundGradient"}}, true, readBack<G>("FillMode"), "RoundGradient"},
      // The colour keys reach the owned colour group, which also reports their failures.
      {{{"background_green", "0"}}, true, color, std::to_string(130 | 130 << 16)},
      {{{"background_red", "red"}}, true, color, std::to_string(130 | 230 << 8 | 130 << 16), true},
      {{{"grad_red", "256"}, {"grad_green", "1"}, {"grad_blue", "2"}}, true, grad, std::to_string(0x020100)},
      {{{"grad_blue", "?"}}, true, grad, std::to_string(0xFFFFFF), true},
      {{{"GradPos1X", "10"}, {"GradPos1Y", "20"}, {"GradPos2X", "30.5"}, {"GradPos2Y", "1e1"}}, true, positions,
       "10 20 30.5 10"},
      {{{"GradPos2Y", "far"}}, true, positions, "0 0 100 100", true},
      {{{"Cyclic", "false"}}, true, [](const G& g) { return yesNo(g.isCyclic()); }, "no"},
      {{{"Cyclic", "sometimes"}}, true, [](const G& g) { return yesNo(g.isCyclic()); }, "yes", true},
      // Only the fill mode is read back.
      {{{"background_red", "5"}}, true, readBack<G>("background_red"), ""},
  });
}

// The two free-form groups take any key and fail only on an empty one.
TEST(PropertyGroups, MouseEventsAndInternalData) {
  runGroupCases<TPpMouseEvents>({
      {{{"onClick", "bev_3"}}, true, readBack<TPpMouseEvents>("onClick"), "bev_3"},
      {{{"onClick", "a"}, {"onClick", "b"}}, true, readBack<TPpMouseEvents>("onClick"), "b"},
      {{{"onClick", "a"}}, true, readBack<TPpMouseEvents>("onclick"), ""},
      {{{"", "a"}}, false, readBack<TPpMouseEvents>(""), ""},
  });
  runGroupCases<TPpInternalData>({
      {{{"Pairs", "1"}, {"Pairs", "2"}}, true, readBack<TPpInternalData>("Pairs"), "2"},
      {{{"Pairs", "1"}}, true, readBack<TPpInternalData>("Absent"), ""},
      {{{"", "1"}}, false, readBack<TPpInternalData>("Pairs"), ""},
  });
}

TEST(PropertyGroups, InternalDataLines) {
  TPpInternalData data;
  data.setProperty("order", "a\r\nb\rc\nd\r\n");
  data.setProperty("blank", "x\n\ny");
  data.setProperty("empty", "");

  std::vector<std::string> lines = {"old"};
  data.getLines("order", &lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c", "d"}));
  data.getLines("blank", &lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"x", "", "y"}));
  data.getLines("empty", &lines);
  EXPECT_TRUE(lines.empty());

  lines = {"kept"};
  data.getLines("absent", &lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"kept"}));

  try {
    data.getLines("order", nullptr);
    ADD_FAILURE() << "a missing list must not pass";
  } catch (const EAssertionFailed& e) {
    EXPECT_STREQ(e.what(), "Assertion fehlges");
    EXPECT_EQ(e.source(), "USwfProperties");
  }
}

TEST(PropertyGroups, NumberTexts) {
  const std::vector<std::pair<std::string, double>> good = {
      {"12.5", 12.5}, {"+2.5", 2.5}, {"-0.5", -0.5}, {".5", 0.5}, {"5.", 5.0}, {"1E3", 1000.0}, {"2e-2", 0.02},
      {"1E+2", 100.0}};
  for (const auto& [text, value] : good) EXPECT_DOUBLE_EQ(strToFloat(text), value) << text;

  for (const char* bad : {"", "+", "-", ".", "1e", "1e+", "abc", "1,5", " 1", "1 ", "inf", "nan", "0x10", "1e400",
                          "1.2.3", "--1"}) {
    EXPECT_THROW(strToFloat(bad), EConvertError) << '"' << bad << '"';
  }

  const std::vector<std::pair<double, std::string>> texts = {
      {12.5, "12.5"},       {100.0, "100"},   {0.1, "0.1"},    {-0.0, "0"},
      {1e20, "1E20"},       {1e-5, "1E-5"},   {0.1 + 0.2, "0.3"}, {123456789012345678.0, "1.23456789012346E17"},
      {-2.25e-7, "-2.25E-7"}};
  for (const auto& [value, text] : texts) EXPECT_EQ(floatToStr(value), text);
}

}  // namespace
