/*
 * Draws from a seeded engine::Random to check that integer and float results stay within their
 * bounds, that both integer ends turn up, and that equal seeds repeat a sequence.
 */
#include <gtest/gtest.h>

#include "engine/core/random.h"

TEST(RandomTest, RangesAreClosedAndSeedsRepeat) {
  engine::Random r(42);
  bool low = false, high = false;
  for (int i = 0; i < 2000; ++i) {
    const int v = r.range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 3);
    low |= v == 0;
    high |= v == 3;
    const int k = r.index(5);
    ASSERT_GE(k, 0);
    ASSERT_LE(k, 4);
    const float f = r.range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(low && high);
  engine::Random a(7), b(7), c(8);
  for (int i = 0; i < 10; ++i) {
    const auto x = a.next();
    EXPECT_EQ(x, b.next());
    EXPECT_NE(x, c.next());
  }
  // An empty index range gives 0.
  EXPECT_EQ(r.index(0), 0);
  EXPECT_EQ(r.range(5, 5), 5);
}
