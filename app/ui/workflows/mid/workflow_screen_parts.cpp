/*
 * Builds the Qt widgets that workflow screens are put together from, and swaps finished screens in
 * and out of a StateView. The builders create their widgets without a parent, so the caller has to
 * place each one in a layout or another widget for it to be owned. sectionCard() translates a
 * section and its options into the device view's card, with edits handed back as text.
 * showScreen() keeps one screen in the view at a time and carries the keyboard focus from the old
 * one to the new one by object name.
 */
#include "ui/workflows/mid/workflow_screen_parts.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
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
#include "application/platform/os_api.h"
#include "shared/ioc/service_provider.h"
#include "ui/common/common_widgets.h"
#include "ui/device_view/parameter_list.h"

namespace halvex::ui::workflow_parts {

using namespace ui_library;

QWidget* column(const std::vector<QWidget*>& children, int spacing) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  // Null entries are skipped, so a caller can leave an optional part in the list as a null
  // pointer.
  for (auto* child : children)
    if (child) layout->addWidget(child);
  // Takes the spare height below the last child, so the children stay together at the top.
  layout->addStretch(1);
  return box;
}

QWidget* outlinedCard(const Theme& theme, QWidget* content, HalvexCardType type) {
  // The margins belong to this inner widget's layout (left 16, top 12, right 16, bottom 16), so
  // the content itself stays unchanged.
  auto* padded = new QWidget;
  auto* layout = new QVBoxLayout(padded);
  layout->setContentsMargins(16, 12, 16, 16);
  layout->addWidget(content);
  return new HalvexCard(theme, padded, type);
}

QWidget* titleText(const Theme& theme, const std::string& text) {
  return new StyledText(qtext(text), theme.textTheme.titleMedium, 0);
}

QWidget* bodyText(const Theme& theme, const std::string& text) {
  return new StyledText(qtext(text), theme.textTheme.bodyMedium, 0);
}

QWidget* divider() {
  auto* line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setStyleSheet("color: #C4C4C4;");
  return line;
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

namespace {
// The numbers of the device view: in the platform's locale, else in the language of the texts.
std::shared_ptr<const units::LocalizedNumberRounder> rounderFor(const std::shared_ptr<const l10n::AppLocalizations>& texts) {
  // The locator's presence is tested first because serviceLocator() is dereferenced right after.
  if (ioc::hasServiceLocator() && ioc::serviceLocator()->isRegistered<OsApi>())
    return std::make_shared<const units::LocalizedNumberRounder>();
  const std::string language = texts ? std::string(texts->localeName()) : std::string("en");
  // The language is captured by value because the rounder outlives this function.
  return std::make_shared<const units::LocalizedNumberRounder>([language] { return language; });
}

// English always gets the prefix, the other languages only where a translation exists. With "1. ",
// an English "Meter" becomes "1. Meter", and a missing German title stays missing.
TranslatedString prefixed(const std::string& prefix, TranslatedString title) {
  title.en = prefix + title.en;
  for (auto* language : {&title.es, &title.de, &title.fr, &title.it, &title.ru, &title.zh})
    if (*language) **language = prefix + **language;
  return title;
}

// Text passes through as it is and a whole number becomes plain digits without grouping, so 12500
// gives "12500". Other kinds of value go through toString().
std::string enteredText(const ScriptValue& value) {
  if (const auto* text = std::get_if<std::string>(&value.value)) return *text;
  if (const auto* whole = std::get_if<int64_t>(&value.value)) return std::to_string(*whole);
  return toString(value);
}
}  // namespace

QWidget* sectionCard(const Theme& theme, const SectionUiModel& section, const units::UnitSettings& units,
                     const SectionCardOptions& options) {
  // The catalogue outlives every screen: held without owning it.
  std::shared_ptr<const l10n::AppLocalizations> texts(std::shared_ptr<const void>(), options.texts);
  const DeviceViewLook look{theme, texts, rounderFor(texts)};
  SectionCard::Options card;
  // The English text decides whether there is a title: when it is empty the card has none, even if
  // another language is filled.
  if (section.title && !section.title->en.empty())
    card.title = options.titlePrefix ? prefixed(*options.titlePrefix, *section.title) : *section.title;
  card.parameters = section.parameters;
  if (options.reference) card.initialParameters = options.reference->parameters;
  card.unitSettings = units;
  // There is no separate flag for editing: a card without an onChanged callback is read-only.
  card.editable = static_cast<bool>(options.onChanged);
  card.autofillOptions = options.autofillOptions;
  if (options.accent) card.color = theme.colorScheme.primary;
  // The callback is copied into the lambda, since options is only a reference and may be gone by
  // the time the user edits a value.
  if (options.onChanged)
    card.onChange = [onChanged = options.onChanged](const DisplayParameter& parameter, const ScriptValue& value) {
      onChanged(parameter, enteredText(value));
    };
  // Selection depends on isSelected; onSelected alone has no effect.
  if (options.isSelected) card.selection = ParameterSelection{options.isSelected, options.onSelected};
  return new SectionCard(look, std::move(card));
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
    // No icon is added, but the empty row still goes into the column and keeps its 24 above and 8
    // below as space over the title.
    case MessageKind::info: break;
  }
  parts.push_back(picture);
  parts.push_back(new StyledText(qtext(title), theme.textTheme.titleLarge, 0, Qt::AlignHCenter | Qt::AlignVCenter));
  for (const auto& text : texts)
    parts.push_back(new StyledText(qtext(text), theme.textTheme.bodyMedium, 0, Qt::AlignHCenter | Qt::AlignVCenter));
  return column(parts, 12);
}

// The layout has to exist before the first showScreen(), which adds the screen to it. Without
// margins the screen fills the whole view.
StateView::StateView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

// The screen must not be null, as it is added and searched without a check. Adding it to the
// layout makes this view its parent.
void StateView::showScreen(QWidget* screen) {
  // The same screen again (an embedded flow that lasts over several states) stays.
  if (screen == screen_) return;
  // A named field that had the focus gets it back in the new screen, the cursor where it was.
  QString focused;
  // Marks that no cursor was saved; 0 cannot serve for that, being the valid position before the
  // first character.
  int cursor = -1;
  // Read before the old screen is taken out, while its field still has the focus. Focus outside
  // the old screen is left alone, and a field without an object name could not be found again.
  if (auto* f = QApplication::focusWidget(); f && screen_ && screen_->isAncestorOf(f) && !f->objectName().isEmpty()) {
    focused = f->objectName();
    if (auto* edit = qobject_cast<QLineEdit*>(f)) cursor = edit->cursorPosition();
  }
  if (screen_) {
    layout()->removeWidget(screen_);
    // Deletion waits for the event loop, because the call may come from a signal of a widget
    // inside the old screen, which must survive until its handler returns.
    screen_->deleteLater();
  }
  screen_ = screen;
  layout()->addWidget(screen_);
  // A widget added to a visible parent is not shown at once, and the focus below should go to a
  // visible field. In a hidden view the screen appears together with its parent.
  if (isVisible()) screen_->show();
  if (focused.isEmpty()) return;
  // Searches the new screen only, so the old field of the same name, still waiting for deletion,
  // is not picked up.
  if (auto* again = screen_->findChild<QWidget*>(focused)) {
    again->setFocus();
    // The cursor is restored only if the field was a line edit before and is one now; any other
    // named widget just gets the focus.
    if (auto* edit = qobject_cast<QLineEdit*>(again); edit && cursor >= 0) edit->setCursorPosition(cursor);
  }
}

}  // namespace halvex::ui::workflow_parts
