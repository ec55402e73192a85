#pragma once
#include <QWidget>

#include <functional>
#include <vector>

#include "application/use_cases/external_profiles/validate_external_profile_use_case.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"

namespace halvex::ui {

// "External profiles could not be loaded": each failed file with its reasons, and OK.
QWidget* makeExternalProfilesCouldNotBeLoadedDialog(const ui_library::Theme& theme, const l10n::AppLocalizations& t,
                                                    const std::vector<ExternalProfileError>& externalProfileErrors,
                                                    std::function<void()> onOk, int windowHeight);

}  // namespace halvex::ui
