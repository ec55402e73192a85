#include "ui/workflows/mid/workflow_screen_parts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/buttons/secondary_button.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/overlays/modal_layout.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "halvex_ui_library/switch/checkbox_field.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui::workflow_parts {

using namespace ui_library;

QWidget* column(const std::vector<QWidget*>& children, int spacing) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (auto* child : children)
    if (child) layout->addWidget(child);
  layout->addStretch(1);
  return box;
}

QWidget* titleText(const Theme& theme, const std::string& text) {
  return new StyledText(qtext(text), theme.textTheme.titleMedium, 0);
}

QWidget* bodyText(const Theme& theme, const std::string& text) {
  return new StyledText(qtext(text), theme.textTheme.bodyMedium, 0);
}

QWidget* page(const Theme& theme, QWidget* content, std::vector<HalvexButton*> buttons, std::function<void()> onBack) {
  return new ContentAndFooter(theme, content, new HalvexModalFooter(theme, std::move(buttons), std::move(onBack)));
}

HalvexButton* primary(const Theme& theme, const std::string& text, std::function<void()> onPressed, bool disabled) {
  return new PrimaryButton(theme, ButtonOptions{std::move(onPressed), qtext(text), std::nullopt, nullptr, disabled});
}

HalvexButton* secondary(const Theme& theme, const std::string& text, std::function<void()> onPressed, bool disabled) {
  return new SecondaryButton(theme, ButtonOptions{std::move(onPressed), qtext(text), std::nullopt, nullptr, disabled});
}

std::string shownText(const DisplayParameterUiModel& parameter) {
  if (!parameter.hasValue()) return "";
  if (const auto* translated = std::get_if<TranslatedString>(&parameter.value)) return translated->en;
  std::string text = textForm(parameter.value);
  if (parameter.displayUnit && !parameter.displayUnit->en.empty()) text += " " + parameter.displayUnit->en;
  return text;
}

namespace {
const DisplayParameterUiModel* referenceOf(const SectionUiModel* reference, const std::string& name) {
  if (!reference) return nullptr;
  for (const auto& parameter : reference->parameters)
    if (parameter.displayParameter.name == name) return &parameter;
  return nullptr;
}
}  // namespace

QWidget* sectionCard(const Theme& theme, const SectionUiModel& section, const SectionCardOptions& options) {
  std::vector<QWidget*> rows;
  if (section.title && !section.title->en.empty())
    rows.push_back(titleText(theme, options.titlePrefix.value_or("") + section.title->en));
  for (const auto& parameter : section.parameters) {
    const std::string name = parameter.displayParameter.name;
    const std::string label = parameter.displayTitle ? parameter.displayTitle->en : name;
    const auto* before = referenceOf(options.reference, name);
    const bool changed = before && shownText(*before) != shownText(parameter);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    if (options.isSelected) {
      const DisplayParameter display = parameter.displayParameter;
      auto onSelected = options.onSelected;
      line->addWidget(new HalvexCheckbox(theme, options.isSelected(name), [onSelected, display](bool value) {
        if (onSelected) onSelected(display, value);
      }));
    }
    if (parameter.editable && options.onChanged) {
      TextInputFieldOptions field;
      field.label = qtext(label + (changed ? " *" : ""));
      field.initialValue = qtext(shownText(parameter));
      const DisplayParameter display = parameter.displayParameter;
      auto onChanged = options.onChanged;
      field.onFieldSubmitted = [onChanged, display](const QString& text) { onChanged(display, text.toStdString()); };
      line->addWidget(new TextInputField(theme, field), 1);
    } else {
      auto style = theme.textTheme.bodyMedium;
      line->addWidget(new StyledText(qtext(label), style, 2), 1);
      auto valueStyle = changed ? theme.textTheme.titleSmall : style;
      if (options.accent) valueStyle.color = theme.colorScheme.primary;
      line->addWidget(new StyledText(qtext(shownText(parameter) + (changed ? " *" : "")), valueStyle, 2, Qt::AlignRight | Qt::AlignVCenter), 1);
    }
    rows.push_back(row);
  }
  return new HalvexCard(theme, column(rows, 12), options.accent ? HalvexCardType::primary : HalvexCardType::secondary);
}

QWidget* messageScreen(const Theme& theme, MessageKind kind, const std::string& title, const std::vector<std::string>& texts) {
  std::vector<QWidget*> parts;
  auto* picture = new QWidget;
  auto* centre = new QHBoxLayout(picture);
  centre->setContentsMargins(0, 24, 0, 8);
  switch (kind) {
    case MessageKind::progress: {
      auto* spinner = new HalvexSpinner(theme, false);
      spinner->setFixedSize(48, 48);
      centre->addWidget(spinner, 0, Qt::AlignHCenter);
      break;
    }
    case MessageKind::success:
      centre->addWidget(new HalvexIcon(HalvexIcons::filledCircleCheckmarkLight, 64, theme.colorScheme.primary), 0, Qt::AlignHCenter);
      break;
    case MessageKind::error:
      centre->addWidget(new HalvexIcon(HalvexIcons::attention, 64, theme.colorScheme.error), 0, Qt::AlignHCenter);
      break;
    case MessageKind::info: break;
  }
  parts.push_back(picture);
  parts.push_back(new StyledText(qtext(title), theme.textTheme.titleLarge, 0, Qt::AlignHCenter | Qt::AlignVCenter));
  for (const auto& text : texts)
    parts.push_back(new StyledText(qtext(text), theme.textTheme.bodyMedium, 0, Qt::AlignHCenter | Qt::AlignVCenter));
  return column(parts, 12);
}

StateView::StateView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

void StateView::showScreen(QWidget* screen) {
  // The same screen again (an embedded flow that lasts over several states) stays.
  if (screen == screen_) return;
  if (screen_) {
    layout()->removeWidget(screen_);
    screen_->deleteLater();
  }
  screen_ = screen;
  layout()->addWidget(screen_);
  if (isVisible()) screen_->show();
}

}  // namespace halvex::ui::workflow_parts
