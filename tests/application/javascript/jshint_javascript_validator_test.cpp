/*
 * Checks the JSHint validator on short rules, using the script asset that the loader delivers. The
 * suite makes one validator and runs its init() once; check() then sends each rule through that
 * shared instance, so a rule that damaged the engine's state would show in the checks after it.
 * One test makes its own validator, because it needs one that was not initialised.
 */
#include "application/javascript/jshint_javascript_validator.h"

#include <gtest/gtest.h>

#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "support/event_loop.h"

namespace halvex {
namespace {

QCoro::Task<std::string> deliveredJsHint() {
  files::RootBundleAssetLoader loader;
  co_return co_await loader.loadAsset("assets/jshint.js");
}

class JsHintTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    validator = new JsHintJavaScriptValidator(&deliveredJsHint);
    test::runTask(validator->init());
  }
  static void TearDownTestSuite() { delete validator; }
  // By default Temp is the one extra name a rule may use: "Temp" passes, while the misspelt "Tmp"
  // is reported as not defined.
  static std::vector<std::string> check(const std::string& rule, const std::vector<std::string>& names = {"Temp"}) {
    return validator->getSyntaxErrorMessages(rule, names);
  }
  static JsHintJavaScriptValidator* validator;
};
JsHintJavaScriptValidator* JsHintTest::validator = nullptr;

TEST_F(JsHintTest, CleanRulesGiveNoFindings) {
  const std::vector<std::string> clean = {
      "",
      "return Temp > 20;",
      "return IS_DEVICE_POWERED && HALVEX_ID_ROLES.length > 0",  // globals; no semicolon needed
      "var text = 'it\\'s';\nreturn text + Temp;",
      "if (Temp > 70) {\n  return 'ERROR';\n}\nreturn 'OK';",
      "return \"double\" + 'single' + Temp;",
  };
  for (const auto& rule : clean) {
    SCOPED_TRACE(rule);
    EXPECT_EQ(check(rule), std::vector<std::string>{});
  }
}

TEST_F(JsHintTest, FindingsNameLineEvidenceAndReason) {
  EXPECT_EQ(check("return Tmp > 20;"), std::vector<std::string>{"Line 1 ('return Tmp > 20;'): 'Tmp' is not defined."});
  EXPECT_EQ(check("var unused = 1;\nreturn Temp;"),
            std::vector<std::string>{"Line 1 ('var unused = 1;'): 'unused' is defined but never used."});
  // The finding quotes the line trimmed, so the blanks around "return a +;" are gone. Just the
  // start is compared, which leaves the wording of the reason open.
  EXPECT_EQ(check("var a = Temp;\n   return a +;   \nreturn 1;").at(0).rfind("Line 2 ('return a +;'): ", 0), 0u);
}

TEST_F(JsHintTest, ProfileTextNeverBecomesScript) {
  // A line ending in a backslash or full of quotes is just a line: it cannot end the generated
  // script's string literals, and the next check still works.
  const auto backslash = check("return Temp; \\");
  EXPECT_FALSE(backslash.empty());
  const auto injection = check("'] ; JSHINT = null; ['");
  EXPECT_FALSE(injection.empty());
  // The second name would close a string literal and throw if it were pasted in as it stands; the
  // empty result shows that names are handled as data too.
  EXPECT_EQ(check("return Temp;", {"Temp", "'); throw 1; ('"}), std::vector<std::string>{});
  EXPECT_EQ(check("return Temp;"), std::vector<std::string>{});
}

TEST(JsHintBeforeInit, IsAProgrammingError) {
  JsHintJavaScriptValidator validator(&deliveredJsHint);
  EXPECT_ANY_THROW(validator.getSyntaxErrorMessages("return 1;", {}));
}

}  // namespace
}  // namespace halvex
