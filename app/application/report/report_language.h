#pragma once
#include <string>

#include "domain/profiles/ui_profile/dto/guided_workflow_dtos.h"

namespace halvex::report {

// The locale tag a MID report template's language carries besides its code ("EN-USA", "de-CH",
// "it-IT", "fr-FR", "es-ES").
std::string localeTag(MidReportLanguage language);

}  // namespace halvex::report
