#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "l10n/app_localizations_delegate.h"
#include "support/event_loop.h"
#include "ui/settings/licence_card.h"
#include "ui_gallery/settings_stand_ins.h"
#include "ui_gallery/shell_stand_ins.h"

namespace halvex::test {
namespace {

struct LicenceCardHarness {
  explicit LicenceCardHarness(std::optional<std::string> icp) {
    // Set before the cubit starts, so its first decision about the row already sees the value.
    licenses->icp = std::move(icp);
    cubit = std::make_shared<ui::LicenseCubit>(settings, launcher, licenses, "https://beian.example/");
    cubit->start();
    card = new ui::LicenseCard(ui_library::Theme::light(), *l10n::lookupAppLocalizations(l10n::Locale::parse("en")),
                               cubit, [this](QWidget*) { ++opened; }, &window);
    window.show();
    drainEvents();
  }
  std::shared_ptr<stand_ins::GeneralSettings> settings = std::make_shared<stand_ins::GeneralSettings>();
  std::shared_ptr<stand_ins::UrlLauncher> launcher = std::make_shared<stand_ins::UrlLauncher>();
  std::shared_ptr<stand_ins::LicenseAgreements> licenses = std::make_shared<stand_ins::LicenseAgreements>();
  std::shared_ptr<ui::LicenseCubit> cubit;
  // Declared after the cubit, so the window and the card in it are destroyed first.
  QWidget window;
  ui::LicenseCard* card = nullptr;
  int opened = 0;
};

TEST(LicenceCardTest, TheIcpEntryShowsOnlyInTheEditionsThatHaveOne) {
  LicenceCardHarness plain(std::nullopt);
  EXPECT_EQ(plain.card->icpRow(), nullptr);
  QTest::mouseClick(plain.card->agreementRow(), Qt::LeftButton);
  EXPECT_EQ(plain.opened, 1);

  LicenceCardHarness china(std::string("京ICP备12345678号"));
  ASSERT_NE(china.card->icpRow(), nullptr);
  // A language change decides again and keeps the entry.
  runTask(china.settings->setSelectedAppLanguage(settings::AppLanguage::de));
  drainEvents();
  ASSERT_NE(china.card->icpRow(), nullptr);
  // The row is fetched again after the language change, as the card may have built a new one.
  QTest::mouseClick(china.card->icpRow(), Qt::LeftButton);
  drainEvents();
  EXPECT_EQ(china.launcher->opened, std::vector<std::string>{"https://beian.example/"});
}

}  // namespace
}  // namespace halvex::test
