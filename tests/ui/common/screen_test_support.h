#pragma once
// What the screen tests of sign-in, licence and settings do in a window.
#include <QtTest/QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "application/platform/os_api.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "halvex_ui_library/dialog/halvex_dialog.h"
#include "support/event_loop.h"

namespace halvex::test {

// The dialog shown in a window's overlay, if any.
inline ui_library::HalvexDialog* shownDialog(QWidget& window) {
  for (auto* dialog : window.findChildren<ui_library::HalvexDialog*>())
    if (dialog->isVisibleTo(&window)) return dialog;
  return nullptr;
}

// Clicks the visible button with that text.
inline void press(QWidget& window, const QString& text) {
  for (auto* button : window.findChildren<ui_library::HalvexButton*>()) {
    if (button->options().text == text && button->isVisibleTo(&window)) {
      QTest::mouseClick(button, Qt::LeftButton);
      drainEvents();
      return;
    }
  }
  FAIL() << "no button " << text.toStdString();
}

// A Windows-family system in a fixed locale: lifecycle events are followed.
class FixedOsApi final : public OsApi {
public:
  explicit FixedOsApi(std::string locale = "en-GB") : locale_(std::move(locale)) {}
  Stream<BleStatus> observeBleStatus() override { return {}; }
  Stream<NfcAvailability> observeNfcAvailability() override { return {}; }
  std::string localeName() override { return locale_; }
  SupportedOs identifyRunningOs() const override { return SupportedOs::windows; }

private:
  std::string locale_;
};

}  // namespace halvex::test
