#pragma once
#include <QWidget>

#include <memory>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "shared/ioc/service_provider.h"
#include "shared/platform/window_manager.h"

namespace halvex::ui {

// The manufacturing tool tab's screen on the services of the locator.
QWidget* makeManufacturingToolPage(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                   ioc::ServiceProvider& locator, std::shared_ptr<WindowManager> windowManager);

}  // namespace halvex::ui
