/*
 * Checks how the plug-in library is opened, how its failures are reported and when the runtime
 * hand-over is skipped, then covers the error text, argument joining and account name helpers. The
 * library's file name and the result kept by GlobalInitializer outlive a single test, so a test
 * that changes them puts them back at its end. The environment variable is set through ScopedEnv,
 * for one scope at a time.
 */
#include "hostlink/plugin_library.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "hostlink/string_list_extension.h"
#include "hostlink/windows_app_model.h"
#include "hostlink/user_account_info.h"
#include "support/scoped_env.h"

namespace halvex::hostlink {
namespace {

using test::ScopedEnv;

TEST(PluginLibraryTest, MissingLibraryFailsEachTimeAndIsRetriedAtTheNextUse) {
  auto& library = pluginNativeApi();
  library.useFileNameForTesting("libhostlink_plugin_missing.so");
  auto model = WindowsAppModel::create();
  EXPECT_THROW(model->isRunningWithIdentity(), LibraryLoadError);
  EXPECT_THROW(model->isRunningWithIdentity(), LibraryLoadError);
  library.useFileNameForTesting(kPluginFileName);
  // Success with the real name shows that the earlier failure to open was not remembered.
  EXPECT_FALSE(WindowsAppModel::create()->isRunningWithIdentity());
  // The library can be opened by now, so a missing export is reported as a lookup error and not as
  // a load error.
  EXPECT_THROW(library.function<void (*)()>("NoSuchExport"), SymbolLookupError);
}

TEST(PluginLibraryTest, NoPackageIdentityOnThisPlatform) {
  auto model = WindowsAppModel::create();
  EXPECT_FALSE(model->isRunningWithIdentity());
  try {
    model->getCurrentPackageFamilyName();
    FAIL();
  } catch (const Win32Exception& e) {
    EXPECT_EQ(e.message(), "Failed to get package family name");
    EXPECT_EQ(e.errorCode(), 15700);
  }
}

TEST(PluginLibraryTest, TestingContextSkipsTheHandOver) {
  // A null value stands for an unset variable. When throws is true, the testing field is not
  // looked at.
  struct Case {
    const char* value;
    bool throws;
    bool testing;
  };
  for (const Case& c : {Case{nullptr, false, false}, Case{"true", false, true}, Case{"false", false, false},
                        Case{"yes", true, false}}) {
    ScopedEnv env(kTestEnvironmentVariable, c.value);
    if (c.throws) {
      EXPECT_THROW(isTestingContext(), std::invalid_argument);
      // Clears any kept result, so that nativeApi() has to read the variable again.
      GlobalInitializer::resetForTesting();
      EXPECT_THROW(GlobalInitializer::nativeApi(), std::invalid_argument);
      EXPECT_THROW(GlobalInitializer::nativeApi(), std::invalid_argument) << "a failed read is not kept";
    } else {
      EXPECT_EQ(isTestingContext(), c.testing) << (c.value ? c.value : "unset");
    }
  }
  {
    // In a testing context the library is not even opened.
    ScopedEnv env(kTestEnvironmentVariable, "true");
    // With a library that cannot be opened, a true result can only come from the testing branch.
    pluginNativeApi().useFileNameForTesting("libhostlink_plugin_missing.so");
    GlobalInitializer::resetForTesting();
    EXPECT_TRUE(GlobalInitializer::nativeApi());
  }
  // The real name has to be back before the reset and the call, or the hand-over would look for
  // the missing library.
  pluginNativeApi().useFileNameForTesting(kPluginFileName);
  GlobalInitializer::resetForTesting();
  EXPECT_TRUE(GlobalInitializer::nativeApi()) << "the real hand-over succeeds";
}

TEST(Win32ExceptionTest, TextFormAndUnsignedCodes) {
  const Win32Exception e("TaskSchedulerRegister failed", 0x80070005u);
  // 0x80070005 is above the signed 32-bit maximum. Kept unsigned it reads 2147942405; as a signed
  // value it would be -2147024891.
  EXPECT_EQ(e.errorCode(), 2147942405);
  EXPECT_EQ(e.toString(), "TaskSchedulerRegister failed - ErrorCode=2147942405");
  // A non-zero result is passed through and the error code 2 is ignored; a zero result throws with
  // that code.
  EXPECT_EQ(throwOnReturnNull(42, 2), 42);
  try {
    throwOnReturnNull(0, 2);
    FAIL();
  } catch (const Win32Exception& failure) {
    EXPECT_EQ(failure.toString(), "CreateProcess FAILED! - ErrorCode=2");
  }
}

TEST(StringListExtensionTest, JoinsWithSingleSpaces) {
  // The program comes first although it is the second argument, and an empty list adds no trailing
  // space. Quotes are the caller's task: the bare p below stays bare.
  EXPECT_EQ(toSpaceDelimitedString({}, "\"/opt/qvmon\""), "\"/opt/qvmon\"");
  EXPECT_EQ(toSpaceDelimitedString({"COM=3", "MODE=F1"}, "p"), "p COM=3 MODE=F1");
}

TEST(UserAccountInfoTest, ComputerBackslashAccount) {
  const std::string name = UserAccountInfo().userName();
  const auto slash = name.find('\\');
  // Stops the test when there is no backslash, since the positions computed below would mean
  // nothing.
  ASSERT_NE(slash, std::string::npos);
  EXPECT_GT(slash, 0u);
  // Both parts must have text: in PC\ann the backslash is at 2 and the size is 6, so 3 < 6 holds.
  EXPECT_LT(slash + 1, name.size());
  EXPECT_EQ(name.find('\\', slash + 1), std::string::npos);
}

}  // namespace
}  // namespace halvex::hostlink
