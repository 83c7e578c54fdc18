#include "core/platform/flat_string_set.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace eitool {
namespace {

// Thousands of strings, many of them again, the empty one and ones that are
// the beginnings of others among them: the set keeps each once, under the
// index it was first added with, across many growths and after a Clear.
TEST(FlatStringSet, KeepsEachStringOnceUnderItsFirstIndex) {
  FlatStringSet set;
  for (int round = 0; round < 2; ++round) {
    std::map<std::string, std::size_t> expected;
    std::size_t offset = 0;
    for (int i = 0; i < 5000; ++i) {
      const std::string text = i % 7 == 0 ? std::string() : "name" + std::to_string(i % 3001) + "x";
      const auto [index, added] = set.Insert(text);
      const auto [known, inserted] = expected.emplace(text, expected.size());
      ASSERT_EQ(added, inserted) << text;
      ASSERT_EQ(index, known->second) << text;
      if (added) {
        ASSERT_EQ(set.OffsetOf(index), offset) << text;
        offset += text.size();
      }
    }
    EXPECT_EQ(set.Size(), expected.size());
    for (const auto& [text, index] : expected) {
      ASSERT_EQ(set.Find(text), index) << text;
      ASSERT_EQ(set.At(index), text);
    }
    EXPECT_EQ(set.Find("name3001x"), std::nullopt);
    EXPECT_EQ(set.Find("name1"), std::nullopt);  // the beginning of a string in the set
    set.Clear();
    EXPECT_EQ(set.Size(), 0u);
    EXPECT_EQ(set.Find("name1x"), std::nullopt);
  }
}

TEST(FlatStringSet, AnEmptySetFindsNothing) {
  const FlatStringSet set;
  EXPECT_EQ(set.Find(""), std::nullopt);
  EXPECT_EQ(set.Find("a"), std::nullopt);
}

}  // namespace
}  // namespace eitool
