#include "ui/workflows/frame/workflow_section_list.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "halvex_ui_library/helpers/styled_text.h"
#include "ui/common/common_widgets.h"
#include "ui/services/translated_string_extension.h"

namespace halvex::ui::workflows {

namespace {
SectionListFactory& registered() {
  static SectionListFactory factory;
  return factory;
}

bool differs(const DisplayParameterUiModel& model, const std::vector<DisplayParameterUiModel>& reference) {
  for (const auto& other : reference)
    if (other.displayParameter.name == model.displayParameter.name) return !(other.value == model.value);
  return false;
}
}  // namespace

SectionListFactory sectionListFactory() {
  if (registered()) return registered();
  return [](const ui_library::Theme& theme, const l10n::AppLocalizations& texts, SectionListRequest request) -> QWidget* {
    return new WorkflowSectionList(theme, texts, std::move(request));
  };
}

void setSectionListFactory(SectionListFactory factory) { registered() = std::move(factory); }

WorkflowSectionList::WorkflowSectionList(const ui_library::Theme& theme, const l10n::AppLocalizations& texts,
                                         SectionListRequest request, QWidget* parent)
    : QWidget(parent) {
  setObjectName("workflowSectionList");
  auto* column = new QVBoxLayout(this);
  const auto onChanged = request.onValueChanged;
  for (const auto& section : request.sections) {
    if (section.parameters.empty()) continue;
    if (section.title)
      column->addWidget(new ui_library::StyledText(qtext(translate(*section.title, texts)), theme.textTheme.titleSmall, 1));
    auto* form = new QFormLayout;
    for (const auto& model : section.parameters) {
      if (!model.isVisible) continue;
      QString title = model.displayTitle ? qtext(translate(*model.displayTitle, texts)) : qtext(model.displayParameter.name);
      if (differs(model, request.referenceParameters)) title = QString::fromUtf8("\u25CF ") + title;
      const auto parameter = model.displayParameter;
      QWidget* editor = nullptr;
      if (!model.options.empty()) {
        auto* box = new QComboBox;
        for (const auto& option : model.options) box->addItem(qtext(translate(option, texts)));
        // A labelled option is matched as itself (its label is not its text); none matching selects none.
        const auto* selected = std::get_if<TranslatedString>(&model.value);
        const auto shown = textForm(model.value);
        box->setCurrentIndex(-1);
        for (int i = 0; i < box->count(); ++i)
          if (selected ? model.options[static_cast<size_t>(i)] == *selected : box->itemText(i).toStdString() == shown)
            box->setCurrentIndex(i);
        box->setEnabled(request.editable && model.editable && model.isEnabled);
        QObject::connect(box, &QComboBox::activated, box, [onChanged, parameter](int index) {
          if (onChanged) onChanged(parameter, ParameterValue(static_cast<double>(index)));
        });
        editor = box;
      } else {
        auto* field = new QLineEdit(qtext(textForm(model.value)));
        field->setReadOnly(!(request.editable && model.editable && model.isEnabled));
        const bool isNumber = model.kind == WidgetType::number;
        QObject::connect(field, &QLineEdit::editingFinished, field, [onChanged, parameter, field, isNumber] {
          if (!onChanged || field->isReadOnly() || !field->isModified()) return;
          field->setModified(false);
          if (isNumber) {
            bool ok = false;
            const double number = field->text().toDouble(&ok);
            if (ok) onChanged(parameter, ParameterValue(number));
          } else {
            onChanged(parameter, ParameterValue(field->text().toStdString()));
          }
        });
        editor = field;
      }
      editor->setObjectName(qtext(parameter.name));
      form->addRow(title, editor);
    }
    column->addLayout(form);
  }
  column->addStretch();
}

}  // namespace halvex::ui::workflows
