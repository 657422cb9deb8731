/*
 * Checks the block edge filter twice: on a small step with results worked out by hand, and on
 * random ranges against the model's FilterRowEdge. The second test compares the whole plane, so a
 * write outside the range fails as well.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/decoder_model.h"
#include "tests/test_util.h"
#include "zenthra/zenthra.h"

namespace zenthra::test {
namespace {

TEST(BlockEdgeFilter, GivesEveryColumnTheWeightedMeanOfItsHalf) {
  std::vector<uint16_t> plane(2 * 16, 100);
  plane.resize(4 * 16, 200);
  // The top two bits pick pair 3 for columns 0 to 7, and bits 2 and 3 pick pair 1 for the rest.
  // Pair 3 leaves the step alone; with pair 1, 125 is (4 * 100 + 8 * 100 + 4 * 200) / 16.
  const uint8_t classByte = 0b11000100;
  const DeblockWeightPair pairs[4] = {{}, {4, 8}, {}, {0, 16}};
  GetZenthra()->GetBlockEdgeFilter()(plane.data(), 2, 3, 0, 1, 16, &classByte, pairs);
  for (int x = 0; x < 16; ++x) {
    EXPECT_THAT((std::array{plane[x], plane[16 + x], plane[32 + x], plane[48 + x]}),
                x < 8 ? testing::ElementsAre(100, 100, 200, 200)
                      : testing::ElementsAre(100, 125, 175, 200));
  }
}

TEST(BlockEdgeFilter, MatchesTheModelOnAnyRange) {
  constexpr int kRows = 40;
  Random random(1);
  for (int i = 0; i < 200; ++i) {
    const int stride = random.Int(64, 100);
    // An end at or before its beginning is an empty range that must change nothing. The limits
    // keep two rows above and one below each edge row inside the plane, and 16 columns inside the
    // stride: with stride 64, the last start is 48.
    const int rowBegin = random.Int(2, 20), rowEnd = random.Int(0, kRows - 1);
    const int colBegin = random.Int(0, 32), colEnd = random.Int(0, stride - 15);
    std::vector<uint16_t> expected(kRows * stride);
    std::vector<uint8_t> classes(kRows / 8 * (stride / 16));
    random.Fill<uint16_t>(expected);
    random.Fill<uint8_t>(classes);
    const auto pairs = random.Garbage<std::array<DeblockWeightPair, 4>>();

    GuardedArena arena(EitherGuard(random));
    const std::span<uint16_t> actual = arena.Copy<uint16_t>(expected);
    GetZenthra()->GetBlockEdgeFilter()(actual.data(), rowBegin, rowEnd, colBegin, colEnd, stride,
                                       arena.Copy<uint8_t>(classes).data(),
                                       arena.Copy<DeblockWeightPair>(pairs).data());

    for (int y = rowBegin; y < rowEnd; y += 8) {
      for (int x = colBegin; x < colEnd; x += 16) {
        const int e = classes[x / 16 + y / 8 * (stride / 16)];
        for (int lane = 0; lane < 16; ++lane) {
          model::FilterRowEdge(&expected[y * stride + x + lane], stride,
                               pairs[e >> (lane < 8 ? 6 : 2) & 3]);
        }
      }
    }
    ASSERT_TRUE(std::ranges::equal(actual, expected)) << "case " << i;
  }
}

}  // namespace
}  // namespace zenthra::test
