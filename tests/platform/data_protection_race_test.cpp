#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/data_protection.h"
#include "support/temp_home.h"

namespace halvex::platform {
namespace {

// The desktop program and the agent may protect their first secret at the same moment: both must
// end up with the one key, or one could not read what the other wrote.
TEST(DataProtectionRaceTest, ConcurrentFirstUseMakesOneKey) {
  for (int round = 0; round < 5; ++round) {
    test::TempHome home;
    constexpr int kWriters = 8;
    std::vector<std::vector<uint8_t>> blocks(kWriters);
    std::vector<uint32_t> results(kWriters, 99);
    std::vector<std::thread> threads;
    for (int i = 0; i < kWriters; ++i) {
      threads.emplace_back([&, i] {
        const std::vector<uint8_t> secret = {static_cast<uint8_t>(i), 42};
        results[i] = protectData(secret.data(), secret.size(), blocks[i]);
      });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < kWriters; ++i) {
      ASSERT_EQ(results[i], 0u);
      std::vector<uint8_t> plain;
      ASSERT_EQ(unprotectData(blocks[i].data(), blocks[i].size(), plain), 0u) << "writer " << i;
      EXPECT_EQ(plain, (std::vector<uint8_t>{static_cast<uint8_t>(i), 42}));
    }
  }
}

}  // namespace
}  // namespace halvex::platform
