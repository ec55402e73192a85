/*
 * Checks how the clear and the protected JSON settings file are read, changed and recovered on a
 * real disk. The fixture gives a test a temporary home, a path provider and a recording logger;
 * localSettings() and secureSettings() build a new storage over the same two paths on each call,
 * so a second object sees what the first left on disk, not its cache. Tests place raw content with
 * writeText, act through the settings interface, then compare the file, the log lines and the
 * exception. SwitchableProtection makes decryption fail on demand, to tell damaged content from a
 * key that is out of reach.
 */
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "hostlink/data_protection.h"
#include "hostlink/win32_exception.h"
#include "infrastructure/storage/local_settings.h"
#include "infrastructure/storage/secure_local_settings.h"
#include "infrastructure/storage/storage_exception.h"
#include "infrastructure/storage/storage_path_provider_linux.h"
#include "support/event_loop.h"
#include "support/recording_logger.h"
#include "support/temp_home.h"

namespace halvex::storage {
namespace {

namespace fs = std::filesystem;
using test::runTask;

// Stands in for the user's data protection: refuses anything it did not produce.
ByteProtection fakeProtection() {
  // Protecting writes the four marker bytes and then each byte XOR 0x5A, so '[' (0x5B) is stored
  // as 0x01 and plain text cannot be found in the file. The same XOR undoes it, as 0x01 ^ 0x5A is
  // 0x5B again. The result depends on the input alone, which lets tests compare protected files
  // byte by byte.
  return {[](const Bytes& plain) {
            Bytes out{'H', 'X', 'P', '1'};
            for (auto b : plain) out.push_back(b ^ 0x5A);
            return out;
          },
          [](const Bytes& stored) {
            // The size is tested first because std::equal reads four bytes from stored; shorter
            // input would be read past its end. The exception text turns up in the expected log
            // lines, so changing it here breaks them.
            if (stored.size() < 4 || !std::equal(stored.begin(), stored.begin() + 4, "HXP1"))
              throw std::runtime_error("The data is invalid.");
            Bytes out;
            for (auto it = stored.begin() + 4; it != stored.end(); ++it) out.push_back(*it ^ 0x5A);
            return out;
          },
          nullptr};  // every unprotect failure counts as damaged content
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the content is on disk before the
  // caller goes on; earlier content is truncated.
  std::ofstream(path, std::ios::binary) << text;
}

class SettingsFilesTest : public ::testing::Test {
protected:
  // Members are initialized in the order they are declared: home has to come before folder, which
  // asks it for the data folder, and folder before the two file paths built from it.
  test::TempHome home;
  std::shared_ptr<StoragePathProvider> paths = std::make_shared<StoragePathProviderLinux>("", "Ovrella");
  std::shared_ptr<test::RecordingLogger> log = std::make_shared<test::RecordingLogger>("JsonFileMapStorage");
  fs::path folder = home.dataHome() / "Halvex" / "Ovrella";
  fs::path clearFile = folder / "local_storage.dat";
  fs::path secureFile = folder / "secure_local_storage.dat";

  // Each call returns settings over a new storage with a cache of its own, so calling it twice
  // models two processes or a restart; keep the returned pointer to test the behaviour of one
  // cache.
  std::shared_ptr<LocalSettings> localSettings() {
    return std::make_shared<LocalSettingsImpl>(JsonFileMapStorage::clearText(paths, log));
  }
  std::shared_ptr<SecureLocalSettings> secureSettings() {
    return std::make_shared<SecureLocalSettingsImpl>(JsonFileMapStorage::encrypted(paths, fakeProtection(), log));
  }
};

TEST_F(SettingsFilesTest, ClearFileIsCompactJsonAndSecureFileIsProtectedInTheirFolders) {
  auto local = localSettings();
  runTask(local->setString("DEBUG_MODE", true));
  runTask(local->setInt("INTERFACE_QV_BUS_SCAN_WAIT_TIME", 30));
  runTask(local->setString("SAVED_SELECTED_LANGUAGE", "de"));
  EXPECT_EQ(readText(clearFile),
            R"({"DEBUG_MODE":true,"INTERFACE_QV_BUS_SCAN_WAIT_TIME":30,"SAVED_SELECTED_LANGUAGE":"de"})");

  auto secure = secureSettings();
  runTask(secure->setString("refreshToken", "secret-value"));
  std::string stored = readText(secureFile);
  EXPECT_EQ(stored.find("secret-value"), std::string::npos);
  EXPECT_EQ(stored.find("refreshToken"), std::string::npos);
  // A new instance has no cache from the write, so this value must have come from the file.
  EXPECT_EQ(runTask(secureSettings()->tryGetString("refreshToken")), "secret-value");
  for (auto& file : {clearFile, secureFile})  // the user's own files
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SettingsFilesTest, MissingFileReadsAsEmptyAndReadingCreatesNothing) {
  auto local = localSettings();
  EXPECT_EQ(runTask(local->tryGetBool("DEBUG_MODE")), std::nullopt);
  EXPECT_TRUE(runTask(local->getBool("DEBUG_MODE", true)));
  EXPECT_EQ(runTask(secureSettings()->tryGetString("token")), std::nullopt);
  EXPECT_FALSE(fs::exists(clearFile));
  EXPECT_FALSE(fs::exists(secureFile));
  // A missing file is the normal first start and logs nothing, unlike an empty one, which earns a
  // warning.
  EXPECT_TRUE(log->lines().empty());
}

// Two kinds of damage are told apart: content that cannot be decoded, and valid JSON that is not
// an object. Both raise once, log one error and delete the file, after which a read behaves as on
// a first start.
TEST_F(SettingsFilesTest, CorruptedFileIsLoggedDeletedAndReadsEmptyAfterwards) {
  struct Case {
    const char* name;
    bool secure;
    // Bytes placed in the file as they are, so a protected case needs the marker and the XOR
    // already applied to reach the JSON parser.
    std::string content;
    std::string logLine;  // prefix of the logged error
    std::string message;
  };
  // In the bad UTF-8 case 0xC3 opens a two-byte sequence, but 0x28 is no continuation byte. The
  // random bytes lack the marker and so fail in decryption, which has a log text and message of
  // its own.
  std::vector<Case> cases = {
      {"array", false, "[1,2]", "Read JSON is not an object, corrupted file deleted", "Read JSON is not an object."},
      {"cut short", false, R"({"DEBUG_MODE":tr)", "Error loading data from file: ",
       "Failed to load data, corrupted file deleted"},
      {"bad utf-8", false, "{\"A\":\"\xC3\x28\"}", "Error loading data from file: ",
       "Failed to load data, corrupted file deleted"},
      {"random protected bytes", true, "\x13\x37\xBE\xEF random", "Error decrypting data: The data is invalid.",
       "Failed to load encrypted data, corrupted file deleted"},
      {"protected array", true, "HXP1\x01\x6B\x07", "Read JSON is not an object, corrupted file deleted",
       "Read JSON is not an object."},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    log->clear();
    auto file = c.secure ? secureFile : clearFile;
    writeText(file, c.content);
    // Each call builds new settings, so the second read goes to the file system instead of
    // repeating a remembered result.
    auto read = [&] {
      return c.secure ? runTask(secureSettings()->tryGetString("A"))
                      : runTask(localSettings()->tryGetString("A"));
    };
    try {
      read();
      ADD_FAILURE() << "expected ReadStorageException";
    } catch (const ReadStorageException& e) {
      EXPECT_EQ(e.message(), c.message);
    }
    ASSERT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(log->lines()[0].level, logging::LogLevel::error);
    // rfind with position 0 can match at the start alone, so comparing with 0 means "begins with".
    EXPECT_EQ(log->lines()[0].text.rfind(c.logLine, 0), 0u) << log->lines()[0].text;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(read(), std::nullopt);
  }
}

// fakeProtection refuses input under four bytes, so an empty secure file that reads without an
// error shows that emptiness is settled before decryption.
TEST_F(SettingsFilesTest, EmptyFileIsEmptySettingsIsKeptAndSaysSo) {
  writeText(clearFile, "");
  writeText(secureFile, "");
  EXPECT_EQ(runTask(localSettings()->tryGetString("A")), std::nullopt);
  EXPECT_EQ(runTask(secureSettings()->tryGetString("A")), std::nullopt);
  EXPECT_TRUE(fs::exists(clearFile));
  // Saves never leave an empty file, so finding one is a loss worth a line, never silence.
  ASSERT_EQ(log->lines().size(), 2u);
  for (const auto& line : log->lines()) {
    EXPECT_EQ(line.level, logging::LogLevel::warning);
    EXPECT_EQ(line.text, "Settings file is empty, read as no settings");
  }
}

// The first action of this instance is a write, with no read before it, so the write itself must
// load the file. The nested futureKey has to come through unchanged.
TEST_F(SettingsFilesTest, FirstWriteOfAProcessKeepsEveryOtherKeyOfTheFile) {
  writeText(clearFile, R"({"CLOUD_CONNECTION":false,"futureKey":{"nested":[1]},"halvexAppVersionKey":"1.2.3"})");
  runTask(localSettings()->setString("DEBUG_MODE", true));
  EXPECT_EQ(nlohmann::json::parse(readText(clearFile)),
            nlohmann::json::parse(R"({"CLOUD_CONNECTION":false,"DEBUG_MODE":true,"futureKey":{"nested":[1]},)"
                                  R"("halvexAppVersionKey":"1.2.3"})"));
}

TEST_F(SettingsFilesTest, ReadOfAnotherTypeFailsAndTextTrueIsNotABoolean) {
  writeText(clearFile, R"({"DEBUG_MODE":"true","COUNT":3,"FLAG":false})");
  auto local = localSettings();
  EXPECT_THROW(runTask(local->tryGetBool("DEBUG_MODE")), SettingTypeException);
  EXPECT_EQ(runTask(local->tryGetString("DEBUG_MODE")), "true");
  EXPECT_EQ(runTask(local->tryGetInt("COUNT")), 3);
  EXPECT_THROW(runTask(local->tryGetString("COUNT")), SettingTypeException);
  EXPECT_THROW(runTask(local->tryGetInt("FLAG")), SettingTypeException);
  // The stored false wins over the default true; the default stands in for an absent key, not for
  // a false value.
  EXPECT_FALSE(runTask(local->getBool("FLAG", true)));
}

TEST_F(SettingsFilesTest, UnreadableFileReadsEmptyStaysAndIsNeverOverwrittenFromTheEmptyCache) {
  // A folder in the file's place makes the read fail as a file-system error.
  fs::create_directories(clearFile);
  auto local = localSettings();
  // A file-system error is treated as no settings, not as damage, so nothing is thrown and nothing
  // is deleted.
  EXPECT_EQ(runTask(local->tryGetString("A")), std::nullopt);
  ASSERT_EQ(log->lines().size(), 1u);
  EXPECT_EQ(log->lines()[0].text.rfind("Error loading data from file: ", 0), 0u);
  EXPECT_TRUE(fs::is_directory(clearFile));

  // The file becomes readable with another process's keys; this process's write keeps them.
  fs::remove(clearFile);
  writeText(clearFile, R"({"OTHER":"kept"})");
  // The cache is still empty from the failed read. Saving it as it stands would drop OTHER, so the
  // change has to be applied to what the file holds now.
  runTask(local->setString("MINE", "new"));
  EXPECT_EQ(nlohmann::json::parse(readText(clearFile)), nlohmann::json::parse(R"({"MINE":"new","OTHER":"kept"})"));
  EXPECT_EQ(runTask(local->tryGetString("OTHER")), "kept");
}

TEST_F(SettingsFilesTest, FailedWriteRaisesAndTheCacheKeepsTheNewValue) {
  auto local = localSettings();
  fs::create_directories(clearFile);  // cannot be opened for writing
  try {
    runTask(local->setString("DEMO_MODE", true));
    ADD_FAILURE() << "expected WriteStorageException";
  } catch (const WriteStorageException& e) {
    EXPECT_EQ(e.message(), "Failed to save data");
    EXPECT_TRUE(e.rootCause());
  }
  EXPECT_EQ(log->texts().back().rfind("Error saving data to file: ", 0), 0u);
  // The file does not hold the value, yet this object answers with it: a failed save is reported
  // to the caller but not rolled back in memory.
  EXPECT_EQ(runTask(local->tryGetBool("DEMO_MODE")), true);
}

TEST_F(SettingsFilesTest, ProtectionFailureOnSaveIsReported) {
  auto failing = fakeProtection();
  failing.protect = [](const Bytes&) -> Bytes { throw std::runtime_error("no key"); };
  SecureLocalSettingsImpl secure(JsonFileMapStorage::encrypted(paths, failing, log));
  try {
    runTask(secure.setString("token", "x"));
    ADD_FAILURE() << "expected WriteStorageException";
  } catch (const WriteStorageException& e) {
    EXPECT_EQ(e.message(), "Failed to save encrypted data");
  }
  EXPECT_EQ(log->texts().back(), "Error encrypting data: no key");
}

TEST_F(SettingsFilesTest, SecureDeleteRemovesOnlyItsKeyAndAnAbsentKeyLeavesTheContent) {
  auto secure = secureSettings();
  runTask(secure->setString("accessToken", "a"));
  runTask(secure->setString("refreshToken", "r"));
  runTask(secure->deleteKey("accessToken"));
  EXPECT_EQ(runTask(secure->tryGetString("accessToken")), std::nullopt);
  EXPECT_EQ(runTask(secure->tryGetString("refreshToken")), "r");
  auto before = readText(secureFile);
  runTask(secure->deleteKey("neverStored"));
  // fakeProtection gives the same bytes for the same text, so this proves equal content, not that
  // the file was left untouched on disk.
  EXPECT_EQ(readText(secureFile), before);
}

TEST_F(SettingsFilesTest, ChangesOfTwoInstancesMergeInsteadOfOverwriting) {
  // Two caches loaded before either wrote: each write still keeps the other's key.
  auto first = localSettings();
  auto second = localSettings();
  EXPECT_EQ(runTask(first->tryGetString("X")), std::nullopt);
  EXPECT_EQ(runTask(second->tryGetString("X")), std::nullopt);
  runTask(first->setString("FIRST", "1"));
  runTask(second->setString("SECOND", "2"));
  EXPECT_EQ(nlohmann::json::parse(readText(clearFile)), nlohmann::json::parse(R"({"FIRST":"1","SECOND":"2"})"));

  auto secureA = secureSettings();
  auto secureB = secureSettings();
  runTask(secureA->setString("a", "1"));
  runTask(secureB->setString("b", "2"));
  EXPECT_EQ(runTask(secureA->tryGetString("a")), "1");
  // secureA did not write b and was used before b existed, so protected reads must look at the
  // file again instead of trusting a cache.
  EXPECT_EQ(runTask(secureA->tryGetString("b")), "2");
}

}  // namespace
}  // namespace halvex::storage

namespace halvex::storage {
namespace {

// A change finds the file corrupted (written so by someone else after this process loaded it):
// the change replaces the undecodable content instead of failing, and says so.
TEST_F(SettingsFilesTest, ChangeOverCorruptedContentReplacesItAndLogs) {
  auto local = localSettings();
  EXPECT_EQ(runTask(local->tryGetString("A")), std::nullopt);
  writeText(clearFile, "{\"cut\":");
  runTask(local->setString("DEMO_MODE", true));
  EXPECT_EQ(readText(clearFile), R"({"DEMO_MODE":true})");
  ASSERT_EQ(log->lines().size(), 1u);
  EXPECT_EQ(log->lines()[0].text.rfind("Error loading data from file: ", 0), 0u);

  auto secure = secureSettings();
  writeText(secureFile, "garbage");
  runTask(secure->setString("token", "t"));
  EXPECT_EQ(runTask(secure->tryGetString("token")), "t");
  EXPECT_EQ(log->texts().back(), "Error decrypting data: The data is invalid.");
}

}  // namespace
}  // namespace halvex::storage

namespace halvex::storage {
namespace {

// Data protection whose decryption fails with a chosen Win32 code, as the platform's does.
class SwitchableProtection : public hostlink::DataProtection {
public:
  // While empty, decryption works; once set, each decryptBuffer call throws this code without
  // looking at the data. Encryption is not affected, so a test can store a secret first and then
  // break reading.
  std::optional<int64_t> failure;
  std::vector<uint8_t> encryptBuffer(const std::vector<uint8_t>& data) override { return fakeProtection().protect(data); }
  std::vector<uint8_t> decryptBuffer(const std::vector<uint8_t>& data) override {
    if (failure) throw hostlink::Win32Exception("DataProtectionDecrypt failed", *failure);
    return fakeProtection().unprotect(data);
  }
};

// Only damaged content (invalid data, 13) costs the secrets; a key that cannot be read now
// (access denied, 5) fails the operation and leaves the file for the next try.
TEST_F(SettingsFilesTest, SecretsFileIsDeletedOnlyForDamagedContent) {
  struct Case {
    int64_t code;
    bool deleted;
    const char* message;
  };
  for (const Case& c : {Case{5, false, "Failed to load encrypted data, file kept"},
                        Case{8, false, "Failed to load encrypted data, file kept"},
                        Case{13, true, "Failed to load encrypted data, corrupted file deleted"}}) {
    SCOPED_TRACE(c.code);
    // A new object for each case starts with no failure set; the test keeps its own pointer to
    // switch the failure while the storage uses the same object.
    auto protection = std::make_shared<SwitchableProtection>();
    SecureLocalSettingsImpl secure(JsonFileMapStorage::encrypted(paths, byteProtectionOf(protection), log));
    runTask(secure.setString("refreshToken", "r"));
    const auto stored = readText(secureFile);

    protection->failure = c.code;
    try {
      // The object that has just written the secret still decrypts the file for this read; an
      // answer from memory would hide the failure.
      runTask(secure.tryGetString("refreshToken"));
      ADD_FAILURE() << "expected ReadStorageException";
    } catch (const ReadStorageException& e) {
      EXPECT_EQ(e.message(), c.message);
    }
    EXPECT_EQ(log->texts().back(), "Error decrypting data: DataProtectionDecrypt failed - ErrorCode=" + std::to_string(c.code));
    if (c.deleted) {
      EXPECT_FALSE(fs::exists(secureFile));
      continue;
    }
    EXPECT_EQ(readText(secureFile), stored);
    // A change cannot merge into what it cannot read: it fails instead of replacing the secrets.
    EXPECT_THROW(runTask(secure.setString("accessToken", "a")), WriteStorageException);
    EXPECT_THROW(runTask(secure.deleteKey("refreshToken")), WriteStorageException);
    EXPECT_EQ(readText(secureFile), stored);

    protection->failure.reset();
    EXPECT_EQ(runTask(secure.tryGetString("refreshToken")), "r");
    fs::remove(secureFile);
  }
}

// Decrypted text that is not JSON: neither the log line nor the raised error quotes it.
TEST_F(SettingsFilesTest, FormatErrorsOfTheSecretsFileQuoteNoSecret) {
  for (const std::string& plain : {std::string("secretvalue"), std::string("{\"token\":\"secretvalue"),
                                  std::string("{\"token\":\"secretvalue\xC3\x28\"}")}) {
    SCOPED_TRACE(plain);
    log->clear();
    // The text is properly protected, so decryption succeeds and the failure comes from JSON
    // parsing; the log line therefore starts with the loading error, not the decrypting one.
    auto protectedBytes = fakeProtection().protect(Bytes(plain.begin(), plain.end()));
    writeText(secureFile, std::string(protectedBytes.begin(), protectedBytes.end()));
    try {
      runTask(secureSettings()->tryGetString("token"));
      ADD_FAILURE() << "expected ReadStorageException";
    } catch (const ReadStorageException& e) {
      EXPECT_EQ(e.message(), "Failed to load encrypted data, corrupted file deleted");
      // Looking for four letters rather than the whole word also catches an error text that quotes
      // a cut-off piece.
      EXPECT_EQ(e.toString().find("secr"), std::string::npos) << e.toString();
    }
    ASSERT_FALSE(log->texts().empty());
    EXPECT_EQ(log->texts()[0].rfind("Error loading data from file: ", 0), 0u);
    for (const auto& text : log->texts()) EXPECT_EQ(text.find("secr"), std::string::npos) << text;

    writeText(secureFile, std::string(protectedBytes.begin(), protectedBytes.end()));
    log->clear();
    runTask(secureSettings()->setString("other", "o"));  // a change over it logs too
    for (const auto& text : log->texts()) EXPECT_EQ(text.find("secr"), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace halvex::storage
