/*
 * Covers the data protection, app identity and runtime hand-over exports through their plain C
 * signatures. A good protection call returns 0 and hands out a block that the caller releases with
 * localFree; a refused one returns 87 and leaves both outputs alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hostlink_plugin/hostlink_exports.h"
#include "platform/local_memory.h"
#include "shared/async/native_ports.h"
#include "support/event_loop.h"
#include "support/temp_home.h"

namespace {

using halvex::platform::localFree;

TEST(DataProtectionExportsTest, InvalidArgumentsGive87AndWriteNothing) {
  halvex::test::TempHome folders;
  const uint8_t data[] = {1, 2, 3};
  for (auto fn : {&DataProtectionEncrypt, &DataProtectionDecrypt}) {
    // Sentinels: 77 and the address 1 are only compared, not dereferenced, so an output written by
    // a refused call shows up below.
    uint32_t outLength = 77;
    void* outData = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(fn(0, data, &outLength, &outData), 87u);
    EXPECT_EQ(fn(3, nullptr, &outLength, &outData), 87u);
    EXPECT_EQ(fn(3, data, nullptr, &outData), 87u);
    EXPECT_EQ(fn(3, data, &outLength, nullptr), 87u);
    EXPECT_EQ(outLength, 77u);
    EXPECT_EQ(outData, reinterpret_cast<void*>(0x1));
  }
}

TEST(DataProtectionExportsTest, ProtectThenUnprotectReturnsTheBytes) {
  halvex::test::TempHome folders;
  const std::vector<uint8_t> input = {0, 1, 2, 250, 255};
  uint32_t length = 0;
  void* block = nullptr;
  ASSERT_EQ(DataProtectionEncrypt(5, input.data(), &length, &block), 0u);
  ASSERT_NE(block, nullptr);
  uint32_t plainLength = 0;
  void* plain = nullptr;
  // The block's own length goes in here rather than 5, since the protected form need not be as
  // long as its input.
  ASSERT_EQ(DataProtectionDecrypt(length, static_cast<uint8_t*>(block), &plainLength, &plain), 0u);
  ASSERT_EQ(plainLength, 5u);
  EXPECT_EQ(std::memcmp(plain, input.data(), 5), 0);
  localFree(block);
  localFree(plain);
}

TEST(AppModelExportsTest, NoIdentityWithoutAPackage) {
  EXPECT_EQ(AppModelIsSupported(), 0);
  EXPECT_EQ(AppModelIsRunningWithIdentity(), 0);
  EXPECT_EQ(AppModelGetCurrentPackageFamilyName(), nullptr);
  AppModelFreeString(nullptr);
}

TEST(RuntimeHandOverTest, RefusesAnotherMajorVersion) {
  HalvexRuntimeApiEntry none[] = {{nullptr, nullptr}};
  // The table is well formed, with a null pair ending its entries, so the version 3 is what earns
  // the -1.
  HalvexRuntimeApi wrong{3, 0, none};
  EXPECT_EQ(InitRuntimeApiDL(&wrong), -1);
  EXPECT_EQ(InitRuntimeApiDL(nullptr), -1);
  EXPECT_EQ(InitRuntimeApiDL(halvex::NativePorts::runtimeApi()), 0);
}

}  // namespace
