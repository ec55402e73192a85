#pragma once
#include <QWidget>

#include <memory>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/device_view/parameter_list.h"
#include "ui/navigation/route_stack.h"

namespace halvex::ui {

// The page of the home tab's "/device_view" route: arguments connector, device, configuration.
// None when the arguments are not those. Going back pops for a demo device and otherwise forgets
// the bus device of the open gateway and shows the read flow again.
QWidget* buildDeviceViewRoute(const RouteArguments& arguments, RouteStack& home, const ui_library::Theme& theme,
                              std::shared_ptr<const l10n::AppLocalizations> texts, WriteFlowFactory writeFlow = nullptr);

}  // namespace halvex::ui
