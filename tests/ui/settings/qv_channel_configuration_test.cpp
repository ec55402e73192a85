/*
 * Tests the channel settings card: typing a scan interval, confirming an empty one and choosing
 * the scan mode. The content widget works through a cubit on the real settings service, and the
 * callback for a running scan is replaced by a counter. Input goes into the widgets, and the
 * result is compared with both the stored value and the text shown.
 */
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "halvex_ui_library/dropdown/options_list.h"
#include "halvex_ui_library/expandable/expandable.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "infrastructure/data_provider/settings_repository_impl.h"
#include "l10n/app_localizations_delegate.h"
#include "support/event_loop.h"
#include "support/settings_fixture.h"
#include "ui/settings/qv_channel_configuration.h"

namespace halvex::test {
namespace {

// The channel card on the real channel settings in a temporary home.
class QvChannelConfigurationTest : public SettingsFixture {
protected:
  void SetUp() override {
    buildLocator([](ioc::ServiceCollection& s) { settings::addSettingsRepository(s); });
    service = std::make_shared<usb::QvChannelConfigurationServiceImpl>(
        ioc::serviceLocator()->get<settings::SettingsRepository>());
    // Only counts the calls. It never suspends, so the captured fixture is used only during the
    // call itself.
    auto cubit = std::make_shared<ui::QvChannelConfigurationCubit>(service, [this]() -> QCoro::Task<void> {
      ++scanUpdates;
      co_return;
    });
    content = new ui::QvChannelConfigurationCardContent(ui_library::Theme::light(),
                                                        l10n::lookupAppLocalizations(l10n::Locale::parse("en")), cubit,
                                                        &window);
    window.resize(600, 400);
    content->resize(window.size());
    window.show();
    // Waits for the loaded interval to show, so tests begin with 10 stored and displayed.
    ASSERT_TRUE(processEventsUntil([&] { return rowValue() == "10 s"; }));
  }
  // An absent text gives an empty string, so a wait on this value simply goes on.
  QString rowValue() {
    auto* text = content->intervalRow()->header()->trailingText();
    return text ? text->text() : QString();
  }
  int stored() { return runTask(service->getQvBusScannerWaitTime()); }
  // Types one character after another into the opened row, letting each change settle.
  std::vector<int> typeAndRecord(const QString& keys) {
    std::vector<int> storedAfterEach;
    for (QChar key : keys) {
      QTest::keyClicks(content->intervalInput()->lineEdit(), QString(key));
      drainEvents();
      storedAfterEach.push_back(stored());
    }
    return storedAfterEach;
  }
  // The row is expanded before its input is used. Clearing the field stores nothing, so the
  // previous interval stays in force until a digit is accepted.
  void openEmpty() {
    content->intervalRow()->setExpanded(true);
    content->intervalInput()->lineEdit()->setFocus();
    content->intervalInput()->lineEdit()->clear();
    drainEvents();
  }

  QWidget window;
  std::shared_ptr<usb::QvChannelConfigurationServiceImpl> service;
  ui::QvChannelConfigurationCardContent* content = nullptr;
  int scanUpdates = 0;
};

TEST_F(QvChannelConfigurationTest, TypingCasesOfTheScanInterval) {
  // storedAfterEach holds one number for each key, read after that key has settled: "45" stores 4
  // first and then 45.
  struct Case {
    QString keys;
    std::vector<int> storedAfterEach;
    QString inputAfter;
  } cases[] = {
      {"0", {10}, ""},              // no leading zero: the field stays empty, nothing stored
      {"45", {4, 45}, "45"},        // every integer typed is applied at once
      {"301", {3, 30, 30}, ""},     // the third character breaks the rule: empty, 30 kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys.toStdString());
    // Each case starts from 10 again; otherwise it would see what the case before it left behind.
    runTask(service->setQvBusScannerWaitTime(10));
    drainEvents();
    openEmpty();
    EXPECT_EQ(typeAndRecord(c.keys), c.storedAfterEach);
    EXPECT_EQ(content->intervalInput()->text(), c.inputAfter);
  }
  // Depends on "301" being the last case: its first two digits were stored, and the refused third
  // one didn't undo them.
  EXPECT_EQ(rowValue(), "30 s");
  EXPECT_GT(scanUpdates, 0) << "a running scan takes the new interval";
}

TEST_F(QvChannelConfigurationTest, ConfirmingAnEmptyIntervalCollapsesAndKeepsTheStoredValue) {
  openEmpty();
  QTest::mouseClick(content->intervalRow()->confirmButton(), Qt::LeftButton);
  drainEvents();
  EXPECT_FALSE(content->intervalRow()->isExpanded());
  // An empty field is not taken as zero.
  EXPECT_EQ(stored(), 10);
}

TEST_F(QvChannelConfigurationTest, TheScanModeListStoresTheChoice) {
  EXPECT_EQ(content->modeList()->valueText(), "QV/PP");
  // Index 1 is the second entry, which the checks below expect to be stored as ppOnly and shown as
  // "PP only".
  content->modeList()->handleSelection(content->modeList()->items()[1]);
  ASSERT_TRUE(processEventsUntil([&] { return runTask(service->getQvBusScannerMode()) == usb::ScanMode::ppOnly; }));
  ASSERT_TRUE(processEventsUntil([&] { return content->modeList()->valueText() == "PP only"; }));
}

}  // namespace
}  // namespace halvex::test
