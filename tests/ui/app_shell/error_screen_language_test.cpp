/*
 * Builds the error screen under different system locales and checks which language its title and
 * body appear in. Each case sets LC_ALL first, then creates the screen and finds its labels by
 * object name.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <cstdlib>
#include <optional>
#include <string>

#include "ui/app_shell/unrecoverable_state_app.h"

namespace halvex::ui {
namespace {

// Sets LC_ALL for one case and puts the old value back.
class ScopedLcAll {
public:
  explicit ScopedLcAll(const std::string& value) {
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    if (const char* old = std::getenv("LC_ALL")) old_ = old;
    setenv("LC_ALL", value.c_str(), 1);
  }
  // An empty optional means the variable was not set before, so it is removed again instead of
  // being left as an empty string.
  ~ScopedLcAll() { old_ ? setenv("LC_ALL", old_->c_str(), 1) : unsetenv("LC_ALL"); }

private:
  std::optional<std::string> old_;
};

TEST(ErrorScreenLanguage, TheSystemLanguageAmongTheSevenElseEnglish) {
  struct Case {
    std::string systemLocale;
    std::string title;
    std::string bodyStart;
  };
  // Region and encoding may vary or be absent: "de_CH.UTF-8" gives German and "fr_CA" French.
  // Portuguese and the plain "C" locale fall back to English.
  const std::vector<Case> cases{
      {"de_CH.UTF-8", "Etwas ist schiefgelaufen", "In der App ist ein Problem aufgetreten"},
      {"en_US.UTF-8", "Something went wrong", "The app experienced a problem and stopped working."},
      {"zh_TW.UTF-8", "出现问题", "应用程序遇到问题"},
      {"fr_CA", "Un problème est survenu", "L'application a rencontré un problème"},
      {"pt_BR.UTF-8", "Something went wrong", "The app experienced a problem"},
      {"C", "Something went wrong", "The app experienced a problem"},
  };
  for (const Case& c : cases) {
    // Must come before the app, which is then created under this locale and destroyed before the
    // old value returns.
    ScopedLcAll locale(c.systemLocale);
    UnrecoverableStateApp app;
    auto* title = app.findChild<QLabel*>("errorTitle");
    auto* body = app.findChild<QLabel*>("errorBody");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(title->text().toStdString(), c.title) << c.systemLocale;
    EXPECT_EQ(body->text().toStdString().rfind(c.bodyStart, 0), 0u) << c.systemLocale << ": " << body->text().toStdString();
  }
}

}  // namespace
}  // namespace halvex::ui
