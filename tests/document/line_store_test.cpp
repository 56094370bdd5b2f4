/*
 * Fills a LineStore directly, without a loader, and reads the lines back by index. Create comes
 * first, then Insert appends a line with its lex state, end offset and text, and Item returns it.
 */
#include "document/line_store.h"

#include <gtest/gtest.h>

namespace spiegel {
namespace {

TEST(LineStore, GrowsByItsStepAndKeepsLinesInOrder) {
  LineStore store;
  store.Create(256, 256);
  // The 256th insert just fills the first 256 entries; the 257th grows the store to 512 and the
  // 513th to 768.
  for (int i = 0; i < 513; ++i) {
    store.Insert(0, 2 * (i + 1), i % 2 ? "x" : "");
    if (i == 255) {
      EXPECT_EQ(store.Capacity(), 256);
    }
    if (i == 256) {
      EXPECT_EQ(store.Capacity(), 512);
    }
  }
  EXPECT_EQ(store.Capacity(), 768);
  EXPECT_EQ(store.Count(), 513);
  EXPECT_EQ(store.Item(0).endOffset, 2);
  EXPECT_FALSE(store.Item(0).HasText());
  EXPECT_EQ(store.Item(1).Text(), "x");
  store.Destroy();
  EXPECT_EQ(store.Count(), 0);
}

TEST(SourceLine, AnEmptyTextHasNoBytesAndOthersExactlyTheirs) {
  LineStore store;
  store.Create(256, 256);
  store.Insert(0, 2, "");
  store.Insert(5, 7, std::string("a\0\tb", 4));
  // Lines past a text block's end, each with more text than its end leaves
  // room for: the store keeps whatever text it is given.
  const std::string longer(300, 'z');
  for (int i = 0; i < 400; ++i) store.Insert(0, 9 + i, longer);
  EXPECT_FALSE(store.Item(0).HasText());
  EXPECT_EQ(store.Item(1).Text(), std::string("a\0\tb", 4));
  EXPECT_EQ(store.Item(1).lexState, 5);
  for (int i = 2; i < store.Count(); ++i) {
    ASSERT_EQ(store.Item(i).Text(), longer) << i;
    // The first long line has index 2 and end 9, hence 7 + i.
    ASSERT_EQ(store.Item(i).endOffset, 7 + i) << i;
  }
}

TEST(LineStoreDeathTest, AnIndexOutsideTheStoreIsAProgramError) {
  LineStore store;
  store.Create(256, 256);
  store.Insert(0, 2, "");
  // The store holds one line, so 1 is the first index past its end.
  EXPECT_DEATH(store.Item(1), "internal error");
  EXPECT_DEATH(store.Item(-1), "internal error");
}

}  // namespace
}  // namespace spiegel
