/*
 * Checks which folder runtimeDirectory() chooses and what it refuses. The fixture removes
 * XDG_RUNTIME_DIR and points TMPDIR at a fresh folder, so the tests see the fallback being
 * created, reused, rejected when unsuitable, and used by acquireInstanceLock(). A last test
 * without the fixture sets the variable and expects its value back.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/single_instance.h"
#include "platform/xdg_dirs.h"
#include "support/scoped_env.h"

namespace halvex::platform {
namespace {

namespace fs = std::filesystem;

// A session without XDG_RUNTIME_DIR, whose temporary folder is a fresh one of the test's.
class NoRuntimeFolderTest : public ::testing::Test {
protected:
  fs::path temporary() const { return fs::path(dir_.path().toStdString()); }
  // The expected path, computed apart from the code under test: for an account named ana it ends
  // in runtime-ana. The effective user counts, and that user needs a password database entry,
  // since the result of getpwuid is dereferenced.
  fs::path fallback() const { return temporary() / ("runtime-" + std::string(getpwuid(geteuid())->pw_name)); }

  // Must be declared before tmp_, whose initializer reads its path. Members are destroyed in
  // reverse order, so both environment guards are gone before the folder is.
  QTemporaryDir dir_;
  test::ScopedEnv runtime_{"XDG_RUNTIME_DIR", nullptr};
  test::ScopedEnv tmp_{"TMPDIR", dir_.path().toStdString()};
};

TEST_F(NoRuntimeFolderTest, APrivateFolderOfTheUsersOwnIsMadeInTheTemporaryFolder) {
  std::string error;
  const auto folder = runtimeDirectory(&error);
  ASSERT_TRUE(folder) << error;
  EXPECT_EQ(folder->string(), fallback().string());
  // lstat does not follow links, so a link to a folder would fail the directory check below.
  struct stat st {};
  ASSERT_EQ(lstat(folder->c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The mask keeps the setuid, setgid and sticky bits as well, so the mode must be exactly 0700.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(runtimeDirectory().value_or("").string(), fallback().string()) << "the folder made before is taken again";
}

// A fallback folder that others could enter, or that is not a plain folder, is refused.
TEST_F(NoRuntimeFolderTest, AFallbackThatIsNotPrivateIsRefused) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* error;
  };
  // The link's target is itself private, so that row can only be refused for being a link, not for
  // its mode.
  const fs::path elsewhere = temporary() / "elsewhere";
  fs::create_directory(elsewhere);
  ::chmod(elsewhere.c_str(), 0700);
  for (const Case& c : {Case{"open to others", [](const fs::path& p) { fs::create_directory(p); ::chmod(p.c_str(), 0755); },
                             "is not private"},
                        Case{"a link to a private folder", [&](const fs::path& p) { fs::create_directory_symlink(elsewhere, p); },
                             "is not a folder"},
                        Case{"a file", [](const fs::path& p) { std::ofstream(p) << "x"; }, "is not a folder"}}) {
    SCOPED_TRACE(c.what);
    // Clears what the previous row made. remove_all deletes a link itself and leaves its target
    // alone.
    fs::remove_all(fallback());
    c.make(fallback());
    std::string error;
    EXPECT_FALSE(runtimeDirectory(&error));
    EXPECT_NE(error.find(fallback().string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // The lock needs the same folder, so it must report failed with the same reason, not that
    // another copy is running.
    const auto lock = acquireInstanceLock("refused");
    EXPECT_EQ(lock.result, InstanceLock::Result::failed);
    EXPECT_NE(lock.error.find(c.error), std::string::npos) << lock.error;
  }
}

// One copy there too: the second taker of the same name finds the first.
TEST_F(NoRuntimeFolderTest, TheLockInTheFallbackKeepsOneCopy) {
  const std::string name = "one-copy-" + std::to_string(::getpid());
  // The returned object is discarded at once, yet the next call must find the name taken, so the
  // lock has to outlast it.
  EXPECT_EQ(acquireInstanceLock(name).result, InstanceLock::Result::acquired);
  EXPECT_EQ(acquireInstanceLock(name).result, InstanceLock::Result::anotherInstance);
  EXPECT_TRUE(fs::exists(fallback() / "halvex" / (name + ".lock")));
}

// The test does not create this folder, so the value is expected back without its existence being
// a condition.
TEST(RuntimeDirectoryTest, TheSessionsRuntimeFolderIsTakenAsItIs) {
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/4242");
  EXPECT_EQ(runtimeDirectory().value_or("").string(), "/run/user/4242");
}

}  // namespace
}  // namespace halvex::platform
