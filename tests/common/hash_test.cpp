#include "common/hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/helpers.h"

namespace {

std::vector<std::string> iterate(THash& hash) {
  std::vector<std::string> keys;
  hash.Restart();
  while (hash.Next()) keys.push_back(hash.CurrentKey());
  return keys;
}

TEST(HashFunction, KnownKeysGiveTheirHashAndBucket) {
  struct {
    const char* key;
    uint32_t hash;
    int bucket;
  } cases[] = {
      {"a", 0x23456761u, 97},
      {"b", 0x23456762u, 98},
      {"boardWidth", 0xDEFFFFF8u, 120},
      // The top nibble is or-ed back in and never cleared.
      {"VazDirPath", 0xFF77FCF8u, 120},
      {"sync", 0x5677C053u, 83},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(THash::HashOf(c.key), c.hash) << c.key;
    EXPECT_EQ(THash::BucketOf(c.key), c.bucket) << c.key;
  }
}

TEST(HashFunction, EmptyKeyIsRejectedEverywhere) {
  TStringHash hash;
  try {
    hash.SetValue("", "x");
    FAIL() << "no error";
  } catch (const EHashInvalidKeyError& e) {
    EXPECT_STREQ(e.what(), "Key cannot be an empty string");
  }
  EXPECT_THROW(hash.Exists(""), EHashInvalidKeyError);
  EXPECT_THROW(hash.GetValue(""), EHashInvalidKeyError);
  EXPECT_EQ(hash.Count(), 0u);
}

TEST(StringHash, StoresReplacesAndFailsOnAbsentKeys) {
  TStringHash hash;
  hash.SetValue("key", "one");
  hash.SetValue("Key", "two");
  hash.SetValue("key", "three");
  EXPECT_EQ(hash.Count(), 2u);
  EXPECT_EQ(hash.GetValue("key"), "three");
  EXPECT_EQ(hash.GetValue("Key"), "two");
  EXPECT_TRUE(hash.Exists("key"));
  EXPECT_FALSE(hash.Exists("KEY"));
  try {
    hash.GetValue("KEY");
    FAIL() << "no error";
  } catch (const EHashFindError& e) {
    EXPECT_STREQ(e.what(), "Key \"KEY\" not found");
  }
}

TEST(HashIteration, AscendingBucketsThenInsertionOrder) {
  TStringHash hash;
  // Buckets: b 98, boardWidth/VazDirPath 120, a 97, sync 83.
  hash.SetValue("b", "");
  hash.SetValue("VazDirPath", "");
  hash.SetValue("a", "");
  hash.SetValue("boardWidth", "");
  hash.SetValue("sync", "");
  EXPECT_EQ(iterate(hash),
            (std::vector<std::string>{"sync", "a", "b", "VazDirPath", "boardWidth"}));

  TStringHash reversed;
  reversed.SetValue("boardWidth", "");
  reversed.SetValue("VazDirPath", "");
  EXPECT_EQ(iterate(reversed), (std::vector<std::string>{"boardWidth", "VazDirPath"}));
}

TEST(HashIteration, EndsAndStaysEnded) {
  TStringHash hash;
  hash.SetValue("a", "1");
  hash.Restart();
  EXPECT_TRUE(hash.Next());
  EXPECT_EQ(hash.CurrentKey(), "a");
  EXPECT_FALSE(hash.Next());
  EXPECT_FALSE(hash.Next());
  EXPECT_EQ(hash.CurrentKey(), "a");

  TStringHash empty;
  empty.Restart();
  EXPECT_FALSE(empty.Next());
}

TEST(HashIteration, ErrorsAndTheirMessages) {
  const std::string modifiedNext =
      "Cannot get Next as the hash has been modified since Restart was called";
  const std::string modifiedKey =
      "Cannot find CurrentKey as the hash has been modified since Restart was called";
  const std::string notYet = "Cannot find CurrentKey as Next has not yet been called after Restart";
  auto message = [](auto&& action) {
    try {
      action();
    } catch (const EHashIterateError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };

  TStringHash hash;
  hash.SetValue("a", "1");
  EXPECT_EQ(message([&] { hash.Next(); }), modifiedNext);  // no Restart yet
  EXPECT_EQ(message([&] { hash.CurrentKey(); }), modifiedKey);
  hash.Restart();
  EXPECT_EQ(message([&] { hash.CurrentKey(); }), notYet);
  ASSERT_TRUE(hash.Next());
  hash.SetValue("b", "2");  // storing ends the iteration
  EXPECT_EQ(message([&] { hash.Next(); }), modifiedNext);
  // Replacing a value is a store too.
  hash.Restart();
  ASSERT_TRUE(hash.Next());
  hash.SetValue("a", "3");
  EXPECT_EQ(message([&] { hash.CurrentKey(); }), modifiedKey);
  // A second pass does not report the key of the first before Next.
  hash.Restart();
  while (hash.Next()) {
  }
  hash.Restart();
  EXPECT_EQ(message([&] { hash.CurrentKey(); }), notYet);
}

struct TCounted {
  explicit TCounted(int& alive) : alive_(alive) { ++alive_; }
  ~TCounted() { --alive_; }
  int& alive_;
};

TEST(ObjectHash, OwnsItsObjects) {
  int alive = 0;
  {
    TObjectHash<TCounted> hash;
    hash.SetObject("x", std::make_unique<TCounted>(alive));
    hash.SetObject("y", std::make_unique<TCounted>(alive));
    EXPECT_EQ(alive, 2);
    auto replacement = std::make_unique<TCounted>(alive);
    TCounted* kept = replacement.get();
    hash.SetObject("x", std::move(replacement));
    EXPECT_EQ(alive, 2);  // the previous object under "x" was freed
    EXPECT_EQ(&hash.GetObject("x"), kept);
    EXPECT_THROW(hash.GetObject("z"), EHashFindError);
    EXPECT_EQ(iterate(hash).size(), 2u);
  }
  EXPECT_EQ(alive, 0);
}

TEST(Split, CutsAtTheSeparatorAndTrims) {
  using V = std::vector<std::string>;
  struct {
    const char* text;
    char separator;
    V fields;
  } cases[] = {
      {"ab  cd", ' ', V{"ab", "", "cd"}},
      {"one\ntwo\n", '\n', V{"one", "two"}},
      {"", ',', V{}},
      {",", ',', V{""}},
      {"a,,b", ',', V{"a", "", "b"}},
      {" a , b ", ',', V{"a", "b"}},
      {"a,  ", ',', V{"a", ""}},  // a last field of blanks stays, empty
      {"\tline one \r\nline two\r\n", '\n', V{"line one", "line two"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(THelperFunctions::getInstance().split(c.text, c.separator), c.fields)
        << "text: \"" << c.text << "\"";
  }
}

// Keys and names match in any case of ASCII letters only: a byte of another
// letter (UTF-8 or Latin-1) must match exactly, whatever the process locale.
TEST(Text, CaseIsIgnoredForAsciiLettersOnly) {
  struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"AdvancedGraphic", "advancedgraphic", true},
      {"TRUE", "true", true},
      {"", "", true},
      {"Shape", "Shapes", false},
      {"a-b", "A-B", true},
      {"[", "{", false},
      {"\xc3\x84", "\xc3\xa4", false},
      {"\xc4", "\xe4", false},
      {"@", "`", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sameTextIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
  EXPECT_EQ(lowerCase("MixED \xc3\x84 Z@["), "mixed \xc3\x84 z@[");
}

}  // namespace
