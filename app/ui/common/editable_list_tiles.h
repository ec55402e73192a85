#pragma once
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "halvex_ui_library/theme/theme.h"
#include "l10n/app_localizations.h"
#include "ui/services/error_state.h"

namespace halvex::ui_library {
class HalvexIcon;
class ListItem;
class TextInputField;
}  // namespace halvex::ui_library

namespace halvex::ui {

// The look both editable tiles share: a row with the title and the value that opens into an
// input field with a save button below itself.
class EditableListTile : public QWidget {
  Q_OBJECT
public:
  bool isExpanded() const { return expanded_; }
  void setExpanded(bool expanded);
  ui_library::ListItem* row() const { return row_; }
  ui_library::TextInputField* field() const { return field_; }
  QWidget* saveButton() const { return save_; }
  QWidget* body() const { return body_; }
  // Presses the save button.
  void save() { onSave(); }

protected:
  EditableListTile(const ui_library::Theme& theme, QString title, QString value, QWidget* parent);
  // Called by the subclass's constructor once its field exists.
  void setField(ui_library::TextInputField* field);
  virtual void onSave() = 0;

  ui_library::Theme theme_;

private:
  ui_library::ListItem* row_ = nullptr;
  ui_library::HalvexIcon* arrow_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* save_ = nullptr;
  ui_library::TextInputField* field_ = nullptr;
  bool expanded_ = false;
};

// Changes one whole number between 1 and a maximum; refuses empty, too large and too small
// inputs with their messages and stays open. The caller shows the new value by giving a new tile.
class EditableNumberListTile final : public EditableListTile {
  Q_OBJECT
public:
  EditableNumberListTile(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                         QString title, std::int64_t value, std::int64_t minimum, std::int64_t maximum, int maxDigits,
                         std::function<void(std::int64_t)> onSubmit, QWidget* parent = nullptr);
  std::optional<ErrorState> error() const { return error_; }

protected:
  void onSave() override;

private:
  void setError(std::optional<ErrorState> error);

  std::shared_ptr<const l10n::AppLocalizations> texts_;
  std::int64_t maximum_;
  std::function<void(std::int64_t)> onSubmit_;
  std::optional<ErrorState> error_;
};

// Changes one text; anything, the empty text included, is handed to the callback.
class EditableTextListTile final : public EditableListTile {
  Q_OBJECT
public:
  // displayText, when given, is shown instead of the value (callers give "—" for an empty one).
  EditableTextListTile(const ui_library::Theme& theme, QString title, QString value,
                       std::function<void(const QString&)> onSubmit, std::optional<QString> displayText = std::nullopt,
                       QWidget* parent = nullptr);

protected:
  void onSave() override;

private:
  std::function<void(const QString&)> onSubmit_;
};

}  // namespace halvex::ui
