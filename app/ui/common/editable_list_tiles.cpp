/*
 * Builds list rows that unfold into an input field with a save button. The base tile owns the row,
 * the folding and the button, while a subclass creates the field, hands it over with setField and
 * decides in onSave what a press does. The number tile checks its input first and stays open on an
 * error; the text tile passes on whatever was typed. Neither changes the value shown in its row
 * after saving.
 */
#include "ui/common/editable_list_tiles.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "halvex_ui_library/form/number_input_field.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/icons/halvex_icons.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

EditableListTile::EditableListTile(const Theme& theme, QString title, QString value, QWidget* parent)
    : QWidget(parent), theme_(theme) {
  arrow_ = new HalvexIcon(HalvexIcons::downArrow, 32, QColor(Qt::black));
  arrow_->setFixedWidth(28);
  ListItemOptions row;
  row.title = std::move(title);
  row.titleStyle = theme.textTheme.titleSmall;
  row.trailingText = std::move(value);
  row.trailingTextStyle = theme.textTheme.bodyLarge;
  row.trailingIcon = arrow_;
  row.onTap = [this] { setExpanded(!expanded_); };
  row_ = new ListItem(theme, row);
  row_->setObjectName("editableTileRow");
  body_ = new QWidget;
  body_->setObjectName("editableTileBody");
  // The lambda makes the virtual call at the time of the tap, when the subclass is fully
  // constructed, so it reaches the subclass's onSave.
  save_ = new TappableIcon(HalvexIcons::ok, 32, theme.colorScheme.secondary, [this] { onSave(); });
  save_->setObjectName("saveButton");
  auto* bodyRow = new QHBoxLayout(body_);
  bodyRow->setContentsMargins(16, 0, 16, 8);
  bodyRow->setSpacing(16);
  bodyRow->addWidget(save_, 0, Qt::AlignVCenter);
  body_->hide();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(row_);
  column->addWidget(body_);
}

void EditableListTile::setField(TextInputField* field) {
  field_ = field;
  // Index 0 puts the field before the save button that the constructor already added, and stretch
  // 1 gives it the width left over. The cast relies on the constructor having given body_ a
  // QHBoxLayout.
  static_cast<QHBoxLayout*>(body_->layout())->insertWidget(0, field, 1);
}

void EditableListTile::setExpanded(bool expanded) {
  expanded_ = expanded;
  arrow_->setIcon(expanded ? HalvexIcons::upArrow : HalvexIcons::downArrow);
  body_->setVisible(expanded);
  updateGeometry();
}

EditableNumberListTile::EditableNumberListTile(const Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                               QString title, std::int64_t value, std::int64_t /*minimum: always 1*/,
                                               std::int64_t maximum, int maxDigits,
                                               std::function<void(std::int64_t)> onSubmit, QWidget* parent)
    : EditableListTile(theme, std::move(title), QString::number(value), parent),
      texts_(std::move(texts)),
      maximum_(maximum),
      onSubmit_(std::move(onSubmit)) {
  NumberInputFieldOptions options;
  options.allowedPattern = "[0-9]";
  options.maxLength = maxDigits;
  setField(new NumberInputField(theme, options));
}

void EditableNumberListTile::onSave() {
  const std::string input = field()->text().toStdString();
  // The check has to come before std::stoll, which throws on an empty text and on a number too
  // large for its type. A refused input stays in the field for correction, and the callback is not
  // run.
  const auto error = validateNumberInput(input, maximum_);
  if (error) {
    setError(error);
    return;
  }
  const std::int64_t value = std::stoll(input);
  // The tile has to outlive this call, because the lines after it still use the field and the
  // other members.
  if (onSubmit_) onSubmit_(value);
  field()->setText({});
  setExpanded(false);
  // Removes the message of an earlier refused try, so the tile does not show it when it is opened
  // again.
  setError(std::nullopt);
}

void EditableNumberListTile::setError(std::optional<ErrorState> error) {
  error_ = error;
  // No error becomes an empty optional, which is also how onSave takes the message away.
  field()->setErrorText(error ? std::optional<QString>(qtext(errorMessage(*error, *texts_, maximum_))) : std::nullopt);
}

EditableTextListTile::EditableTextListTile(const Theme& theme, QString title, QString value,
                                           std::function<void(const QString&)> onSubmit,
                                           std::optional<QString> displayText, QWidget* parent)
    : EditableListTile(theme, std::move(title), displayText.value_or(value), parent), onSubmit_(std::move(onSubmit)) {
  TextInputFieldOptions options;
  options.fieldOnly = true;
  setField(new TextInputField(theme, options));
}

void EditableTextListTile::onSave() {
  const QString text = field()->text();
  if (onSubmit_) onSubmit_(text);
  field()->setText({});
  setExpanded(false);
}

}  // namespace halvex::ui
