/*
 * Runs byte buffers through DataProtection and checks the round trip, the refusal of empty or
 * altered input, and the handling of the key file on disk. The fixture gives each test a temporary
 * home and a new protection object, and the key's path comes from
 * platform::dataProtectionKeyFile(). Several tests encrypt first, then remove, replace or
 * re-permission that file and call again, so the order of their steps matters. Failures are
 * compared as numbers through errorCodeOf(): 13 for data that cannot be opened, 5 for a key file
 * that cannot be used.
 */
#include "hostlink/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>

#include "hostlink/plugin_library.h"
#include "platform/data_protection.h"
#include "shared/exceptions/state_error.h"
#include "support/temp_home.h"

namespace halvex::hostlink {
namespace {

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Turns a Win32Exception into its code. A call that returns normally records a test failure and
// gives -1, which matches none of the expected codes; an exception of another type is not caught
// here.
int64_t errorCodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Win32Exception& e) {
    return e.errorCode();
  }
  ADD_FAILURE() << "no Win32Exception";
  return -1;
}

class DataProtectionTest : public ::testing::Test {
protected:
  // Declared before protection, so the temporary home is in place first and is destroyed last.
  test::TempHome folders;
  std::shared_ptr<DataProtection> protection = DataProtection::create();
};

TEST_F(DataProtectionTest, RoundTripGivesBackTheInputAndHidesIt) {
  // One zero byte, a short text, and 70000 bytes: more than 65535, so a length cut to 16 bits
  // would break the round trip.
  std::vector<std::vector<uint8_t>> inputs = {
      {0x00}, bytes("{\"DB_KEY\":\"secret-key-1234\"}"), std::vector<uint8_t>(70000, 0xA5)};
  for (const auto& input : inputs) {
    auto protectedBytes = protection->encryptBuffer(input);
    EXPECT_GT(protectedBytes.size(), input.size());
    // A one-byte input can turn up in the protected bytes by chance, so the search runs only for
    // inputs too long for that.
    if (input.size() > 4) {
      EXPECT_EQ(std::search(protectedBytes.begin(), protectedBytes.end(), input.begin(), input.end()),
                protectedBytes.end())
          << "clear text inside the protected form";
    }
    EXPECT_EQ(protection->decryptBuffer(protectedBytes), input);
  }
  // Each protection uses a fresh nonce: the same input never gives the same block twice.
  EXPECT_NE(protection->encryptBuffer(bytes("same")), protection->encryptBuffer(bytes("same")));
}

TEST_F(DataProtectionTest, EmptyInputIsRefusedBeforeThePluginIsTouched) {
  // With the library unreachable, only a check made before the binding can answer.
  pluginNativeApi().useFileNameForTesting("libhostlink_plugin_missing.so");
  // Both members share one signature, so a pointer to member lets the same check run on each.
  for (auto op : {&DataProtection::encryptBuffer, &DataProtection::decryptBuffer}) {
    try {
      ((*protection).*op)({});
      FAIL() << "empty input accepted";
    } catch (const ArgumentError& e) {
      EXPECT_STREQ(e.what(), "data must not be empty");
    }
  }
  // Input that is not empty gets past the check and meets the missing library, which proves the
  // library was unreachable during the loop above.
  EXPECT_THROW(protection->encryptBuffer(bytes("x")), LibraryLoadError);
  // The file name is shared through pluginNativeApi(), so later tests need the real one back.
  pluginNativeApi().useFileNameForTesting(kPluginFileName);
}

TEST_F(DataProtectionTest, DamagedOrForeignDataFailsWithInvalidData) {
  const auto good = protection->encryptBuffer(bytes("token"));
  std::vector<std::vector<uint8_t>> bad;
  // A single flipped bit, at the start, further in or in the last byte, must be enough for a
  // refusal.
  for (std::size_t at : {std::size_t{0}, std::size_t{4}, std::size_t{10}, good.size() - 1}) {
    auto copy = good;
    copy[at] ^= 0x01;
    bad.push_back(copy);
  }
  bad.push_back({good.begin(), good.end() - 1});  // truncated
  bad.push_back(bytes("{\"plain\":\"json\"}"));  // a clear-text file is not accepted as protected
  for (const auto& input : bad) {
    EXPECT_EQ(errorCodeOf([&] { protection->decryptBuffer(input); }), 13);
  }
  try {
    protection->decryptBuffer(bad.front());
  } catch (const Win32Exception& e) {
    EXPECT_EQ(e.toString(), "DataProtectionDecrypt failed - ErrorCode=13");
  }

  // Another user (another key) cannot read it.
  test::TempHome otherUser;
  // The block itself is intact here, so the refusal comes from the change of home alone.
  EXPECT_EQ(errorCodeOf([&] { protection->decryptBuffer(good); }), 13);
}

TEST_F(DataProtectionTest, KeyFileAndFolderArePrivate) {
  // Encrypting creates the key file and its folder, so it has to come before the stat calls.
  protection->encryptBuffer(bytes("x"));
  const auto key = platform::dataProtectionKeyFile();
  struct stat st {};
  ASSERT_EQ(stat(key.c_str(), &st), 0);
  // st_mode also holds the file type; the mask 0777 leaves only the permission bits.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(key.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Widened permissions are taken back before the key is used again.
  chmod(key.c_str(), 0644);
  chmod(key.parent_path().c_str(), 0755);
  const auto block = protection->encryptBuffer(bytes("y"));
  ASSERT_EQ(stat(key.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(key.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(protection->decryptBuffer(block), bytes("y"));
}

TEST_F(DataProtectionTest, UnusableKeyFileFailsInsteadOfFallingBack) {
  const auto block = protection->encryptBuffer(bytes("x"));
  const auto key = platform::dataProtectionKeyFile();
  // The old file has to go first, because a symlink cannot be created over an existing name.
  std::filesystem::remove(key);
  std::filesystem::create_symlink("/dev/null", key);  // planted in place of the key
  // The code is 5 and not 13, which keeps a bad key file apart from bad data.
  EXPECT_EQ(errorCodeOf([&] { protection->encryptBuffer(bytes("x")); }), 5);
  EXPECT_EQ(errorCodeOf([&] { protection->decryptBuffer(block); }), 5);

  std::filesystem::remove(key);
  std::ofstream(key) << "short";
  // With the mode set to 0600, the permissions are in order and the five-byte content is what
  // remains to be refused.
  chmod(key.c_str(), 0600);
  EXPECT_EQ(errorCodeOf([&] { protection->encryptBuffer(bytes("x")); }), 5);
}

TEST_F(DataProtectionTest, LostKeyMakesOldDataUnreadableAndNewDataWorks) {
  const auto block = protection->encryptBuffer(bytes("x"));
  std::filesystem::remove(platform::dataProtectionKeyFile());
  // Without a key the old block fails with 13, as it does for another user. Only the later
  // encryptBuffer() call makes a new key, and that key opens new blocks.
  EXPECT_EQ(errorCodeOf([&] { protection->decryptBuffer(block); }), 13);
  EXPECT_FALSE(std::filesystem::exists(platform::dataProtectionKeyFile())) << "reading must not mint a key";
  EXPECT_EQ(protection->decryptBuffer(protection->encryptBuffer(bytes("z"))), bytes("z"));
}

}  // namespace
}  // namespace halvex::hostlink
