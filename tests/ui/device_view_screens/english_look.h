#pragma once
#include <memory>
#include <string>

#include "l10n/app_localizations_delegate.h"
#include "ui/device_view/device_view_widgets.h"

namespace halvex::test {

// The device view's look in English with a blue primary colour, numbers as en-US writes them.
inline ui::DeviceViewLook englishLook() {
  return {ui_library::Theme::light(QColor(0x00, 0x6E, 0xB7), QColor(0xF5, 0xF5, 0xF5)),
          l10n::lookupAppLocalizations(l10n::Locale::parse("en")),
          std::make_shared<units::LocalizedNumberRounder>([] { return std::string("en-US"); })};
}

}  // namespace halvex::test
