#include "document/line_store.h"

#include <gtest/gtest.h>

namespace spiegel {
namespace {

TEST(LineStore, GrowsByItsStepAndKeepsLinesInOrder) {
  LineStore store;
  store.Create(256, 256);
  for (int i = 0; i < 513; ++i) {
    store.Insert(SourceLine(0, 2 * (i + 1), SourceLine::CopyText(i % 2 ? "x" : "")));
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

TEST(SourceLine, AnEmptyTextHasNoCopyAndOthersExactlyTheirBytes) {
  EXPECT_EQ(SourceLine::CopyText(""), nullptr);
  const SourceLine line(0, 7, SourceLine::CopyText(std::string("a\0\tb", 4)));
  EXPECT_EQ(line.Text(), std::string("a\0\tb", 4));
  EXPECT_EQ(line.lexState, 0);
}

TEST(LineStoreDeathTest, AnIndexOutsideTheStoreIsAProgramError) {
  LineStore store;
  store.Create(256, 256);
  store.Insert(SourceLine(0, 2, nullptr));
  EXPECT_DEATH(store.Item(1), "internal error");
  EXPECT_DEATH(store.Item(-1), "internal error");
}

}  // namespace
}  // namespace spiegel
