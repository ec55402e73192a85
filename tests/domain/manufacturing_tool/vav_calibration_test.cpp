#include <gtest/gtest.h>

#include "domain/manufacturing_tool/vav_calibration.h"

namespace halvex::manufacturing {
namespace {

// Gains of 1.0 (raw 4096) and 0.5 (2048), offsets 0 and 1000, positions 0 and 4000: segment 0
// runs 0..4000, segment 1 from 4000 to 10000 (the last entries are never reached by the rest).
Characteristic twoSegments() {
  return Characteristic({4096, 2048}, {0, 1000}, {0, 4000});
}

TEST(CalculateDpAtVnom, ScalesTheAverageFromReferenceToNominalFlow) {
  struct Case {
    const char* name;
    std::vector<double> samples;
    double vNom, vRef;
    std::optional<int64_t> expected;
  };
  const std::vector<Case> cases{
      {"nominal flow 0", {100, 100}, 0, 100, 0},
      {"nominal equals reference: rounded average", {100, 101}, 150, 150, 101},  // 100.5 rounds away from zero
      {"average 0", {0, 0, 0}, 200, 100, 0},
      {"square law", {100, 100, 100}, 200, 100, 400},
      {"no samples are refused", {}, 200, 100, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(CalculateDpAtVnomUseCase(c.samples, c.vNom, c.vRef).execute(), c.expected) << c.name;
}

TEST(CalculateDpAtVnom, WithACharacteristicTheScalingGoesThroughItAndBack) {
  // apply(1000) = 1000 (segment 0); x 2 = 2000; back through segment 0 = 2000.
  EXPECT_EQ(CalculateDpAtVnomUseCase({1000}, 200, 100, twoSegments()).execute(), 2000);
  // apply(6000) = 6000 * 0.5 + 1000 = 4000; x 1.5 = 6000; positions Y are 0, 3000, 10000: segment 1
  // gives (6000 - 1000) / 0.5 = 10000.
  EXPECT_EQ(CalculateDpAtVnomUseCase({6000}, 150, 100, twoSegments()).execute(), 10000);
  // A segment with a gain of 0 cannot be reversed: refused, never a non-number.
  Characteristic flat({0, 2048}, {0, 0}, {0, 4000});
  EXPECT_EQ(CalculateDpAtVnomUseCase({1000}, 200, 100, flat).execute(), std::nullopt);
}

TEST(Characteristic, OutsideItsRangeValuesPassAndNegativeResultsWrapToSixteenBits) {
  Characteristic c({4096, 4096}, {static_cast<uint16_t>(-500), 0}, {1000, 4000});
  EXPECT_EQ(c.apply(-1), -1);
  EXPECT_EQ(c.apply(10001), 10001);
  EXPECT_EQ(c.apply(500), 500);  // below the first position
  EXPECT_EQ(c.apply(1200), 700);
  Characteristic negative({4096, 4096}, {static_cast<uint16_t>(-2000), 0}, {1000, 4000});
  EXPECT_EQ(negative.apply(1500), 65536 - 500);
  EXPECT_EQ(negative.getPositionsY(), (std::vector<int>{65536 - 1000, 4000, 10000}));
}

}  // namespace
}  // namespace halvex::manufacturing
