#pragma once
#include <functional>
#include <vector>

#include <QWidget>

#include "domain/profiles/ui_models/ui_models.h"
#include "domain/units/unit.h"
#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"

namespace halvex::ui::workflows {

// What a workflow shows of a list of UI-profile sections.
struct SectionListRequest {
  std::vector<SectionUiModel> sections;
  std::vector<DisplayParameterUiModel> referenceParameters;  // values that differ are marked changed
  units::UnitSettings unitSettings;
  bool editable = true;
  std::function<void(const DisplayParameter&, const ParameterValue&)> onValueChanged;
};

// Builds the cards of the sections: the device view's section cards once it registers them,
// else `WorkflowSectionList`.
using SectionListFactory = std::function<QWidget*(const ui_library::Theme&, const l10n::AppLocalizations&, SectionListRequest)>;
SectionListFactory sectionListFactory();
void setSectionListFactory(SectionListFactory factory);

// A plain list of sections in the library's inputs: each visible parameter as a labelled text
// field (numbers and texts, applied on Enter or leaving the field; read-only unless editable) or
// a list of its options. A changed value carries a dot before its title.
class WorkflowSectionList final : public QWidget {
  Q_OBJECT
public:
  WorkflowSectionList(const ui_library::Theme& theme, const l10n::AppLocalizations& texts, SectionListRequest request,
                      QWidget* parent = nullptr);
};

}  // namespace halvex::ui::workflows
