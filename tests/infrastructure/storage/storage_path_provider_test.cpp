/*
 * Checks which folders the Linux path provider hands out below the XDG data and documents folders,
 * when it creates them, and where it refuses. folderCases() lists the folders made on demand as
 * data, so that the creation test and the length test run the same list through runTask. The other
 * tests cover single rules, such as owner-only logs, the 260-character limit, the user-dirs
 * fallback and the agent folder, which must already exist. Some tests change process-wide
 * environment variables, so they must not run in parallel within one process.
 */
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "infrastructure/storage/storage_exception.h"
#include "infrastructure/storage/storage_path_provider_builder.h"
#include "infrastructure/storage/storage_path_provider_linux.h"
#include "support/event_loop.h"
#include "support/temp_home.h"

namespace halvex::storage {
namespace {

namespace fs = std::filesystem;
using test::runTask;
using Getter = std::function<QCoro::Task<fs::path>(StoragePathProvider&)>;

// A null subPath and an empty one differ: "" means the application folder itself, null means that
// no application folder is involved at all.
struct FolderCase {
  const char* operation;
  Getter get;
  bool belowDocuments;
  const char* subPath;  // below "Halvex/<app>" (or the documents folder itself when null)
  const char* tooLongMessage;
};

std::vector<FolderCase> folderCases() {
  return {
      {"log", [](StoragePathProvider& p) { return p.getLogFileDirectory(); }, false, "Logs", "LogFileDirectory too long"},
      {"database", [](StoragePathProvider& p) { return p.getDatabaseDirectory(); }, false, "", "DatabaseDirectory too long"},
      {"profiles", [](StoragePathProvider& p) { return p.getExternalProfilesDirectory(); }, false, "Profiles",
       "ExternalProfilesDirectory too long"},
      {"settings", [](StoragePathProvider& p) { return p.getSettingsDirectory(); }, false, "", "SettingsDirectory too long"},
      {"secrets", [](StoragePathProvider& p) { return p.getSecretsDirectory(); }, false, "", "SecretsDirectory too long"},
      {"reports", [](StoragePathProvider& p) { return p.getReportsDirectory(); }, true, "Reports", "ReportsDirectory too long"},
      {"documents", [](StoragePathProvider& p) { return p.getDocumentsDirectory(); }, true, nullptr,
       "DocumentsDirectory too long"},
  };
}

TEST(StoragePathProviderTest, EachFolderIsCreatedBelowItsXdgBaseAndReturnedAgain) {
  test::TempHome home;
  StoragePathProviderLinux provider("", "Ovrella");
  for (auto& c : folderCases()) {
    SCOPED_TRACE(c.operation);
    fs::path base = c.belowDocuments ? home.documents() : home.dataHome();
    fs::path expected = c.subPath ? base / "Halvex" / "Ovrella" / c.subPath : base;
    // Appending an empty path leaves a trailing separator, and ".../Ovrella/" does not compare
    // equal to ".../Ovrella", so this case is built without it.
    if (c.subPath && std::string(c.subPath).empty()) expected = base / "Halvex" / "Ovrella";
    EXPECT_EQ(runTask(c.get(provider)), expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(runTask(c.get(provider)), expected);  // existing folder: no error
  }
}

TEST(StoragePathProviderTest, LogFolderIsTheUsersOnlyAlsoWhenItExistedOpen) {
  test::TempHome home;
  StoragePathProviderLinux provider("", "Ovrella");
  const auto logs = home.dataHome() / "Halvex" / "Ovrella" / "Logs";
  EXPECT_EQ(runTask(provider.getLogFileDirectory()), logs);
  EXPECT_EQ(fs::status(logs).permissions() & fs::perms::all, fs::perms::owner_all);
  // Opens an existing folder to everyone; the next call has to narrow the mode back to 0700
  // although there is nothing to create.
  fs::permissions(logs, fs::perms::all);
  runTask(provider.getLogFileDirectory());
  EXPECT_EQ(fs::status(logs).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(StoragePathProviderTest, SettingsSecretsAndDatabaseShareOneFolder) {
  test::TempHome home;
  StoragePathProviderLinux provider("", "Ovrella UAT Preview");
  auto settings = runTask(provider.getSettingsDirectory());
  EXPECT_EQ(settings, home.dataHome() / "Halvex" / "Ovrella UAT Preview");
  EXPECT_EQ(runTask(provider.getSecretsDirectory()), settings);
  EXPECT_EQ(runTask(provider.getDatabaseDirectory()), settings);
}

TEST(StoragePathProviderTest, OverlongPathIsRefusedWithItsMessageAndNothingIsCreated) {
  test::TempHome home;
  for (auto& c : folderCases()) {
    SCOPED_TRACE(c.operation);
    // Pads the application name (or the documents folder) so that the folder is 261 characters.
    fs::path base = c.belowDocuments ? home.documents() : home.dataHome();
    std::string tail = c.subPath ? std::string(c.subPath) : std::string();
    std::string prefix = c.subPath ? (base / "Halvex").string() + "/" : base.string();
    // With a data home of "/tmp/h/data" the prefix "/tmp/h/data/Halvex/" has 19 characters and
    // "/Logs" adds 5, so fixed is 24, the pad 237, and the whole path 19 + 237 + 5 = 261.
    size_t fixed = prefix.size() + (tail.empty() ? 0 : tail.size() + 1);
    // fixed must not exceed 261: the subtraction is unsigned, and a longer temporary home would
    // wrap it to a huge count.
    std::string pad(261 - fixed, 'x');
    // The application name does not occur in the documents path, so here the folder itself is
    // lengthened through its variable.
    if (!c.subPath) setenv("XDG_DOCUMENTS_DIR", (prefix + pad).c_str(), 1);
    StoragePathProviderLinux provider("", c.subPath ? pad : "Ovrella");
    try {
      runTask(c.get(provider));
      ADD_FAILURE() << "expected the path to be refused";
    } catch (const MissingDirectoryStorageException& e) {
      EXPECT_EQ(e.message(), c.tooLongMessage);
    }
    // For the application folders this looks at the padded parent, so half-created paths are
    // caught too.
    EXPECT_FALSE(fs::exists(c.subPath ? base / "Halvex" / pad : fs::path(prefix + pad)));
    setenv("XDG_DOCUMENTS_DIR", home.documents().c_str(), 1);
  }
}

TEST(StoragePathProviderTest, PathOfExactly260CharactersIsAccepted) {
  test::TempHome home;
  std::string prefix = (home.dataHome() / "Halvex").string() + "/";
  // The limit includes 260: with a prefix of 19 characters the name gets 241 letters.
  std::string name(260 - prefix.size(), 'y');
  StoragePathProviderLinux provider("", name);
  auto folder = runTask(provider.getSettingsDirectory());
  EXPECT_EQ(folder.string().size(), 260u);
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST(StoragePathProviderTest, DocumentsComeFromUserDirsWhenTheVariableIsUnset) {
  test::TempHome home;
  unsetenv("XDG_DOCUMENTS_DIR");
  setenv("HOME", home.root().c_str(), 1);
  fs::create_directories(home.root() / "config");
  // The lookup has to skip the comment line, strip the quotes and replace $HOME with the value set
  // above.
  std::ofstream(home.root() / "config" / "user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  StoragePathProviderLinux provider("", "Ovrella");
  EXPECT_EQ(runTask(provider.getDocumentsDirectory()), home.root() / "Dokumente");
  fs::remove(home.root() / "config" / "user-dirs.dirs");
  // The same provider now answers differently, so the lookup runs again on a later call; without
  // the file it falls back to Documents below HOME.
  EXPECT_EQ(runTask(provider.getDocumentsDirectory()), home.root() / "Documents");
}

TEST(StoragePathProviderTest, AgentFolderMustExistAndIsNeverCreated) {
  test::TempHome home;
  auto agent = home.root() / "sync_agent";
  StoragePathProviderLinux provider(agent, "Ovrella");
  try {
    runTask(provider.getAgentBinariesDirectory());
    ADD_FAILURE() << "expected a missing agent folder";
  } catch (const MissingDirectoryStorageException& e) {
    EXPECT_EQ(e.message(), "Agent alias directory does not exist");
  }
  EXPECT_FALSE(fs::exists(agent));
  fs::create_directories(agent);
  EXPECT_EQ(runTask(provider.getAgentBinariesDirectory()), agent);
  EXPECT_EQ(runTask(provider.getAgentBinariesDirectory()), agent);  // the path is not used up
}

TEST(StoragePathProviderTest, BuilderTakesAnExistingOverrideElseTheSiblingOfTheProgramFolder) {
  test::TempHome home;
  auto overrideDir = home.root() / "agent_override";
  fs::create_directories(overrideDir);
  EXPECT_EQ(runTask(StoragePathProviderBuilder(overrideDir).build()->getAgentBinariesDirectory()), overrideDir);

  auto sibling = fs::weakly_canonical(applicationDirectory() / ".." / "sync_agent");
  // The sibling depends on where the test program lies. If it exists, the builder takes it in
  // place of the missing override and nothing throws, so the check is made only without it.
  if (!fs::exists(sibling)) {
    EXPECT_THROW(runTask(StoragePathProviderBuilder(home.root() / "missing").build()->getAgentBinariesDirectory()),
                 MissingDirectoryStorageException);
  }
}

}  // namespace
}  // namespace halvex::storage
