#pragma once
#include <QScrollArea>

#include "halvex_ui_library/form/text_input_field.h"

namespace halvex::ui_library {

struct AutofillOption {
  QString text;
  bool operator==(const AutofillOption&) const = default;
};

// Options whose text contains the typed text, ignoring case, in their order; none for an empty text.
std::vector<AutofillOption> filterAutofillOptions(const std::vector<AutofillOption>& options, const QString& typed);

// One suggestion row, 40 high; filled with the hover colour under the pointer.
class AutofillListItem : public QWidget {
  Q_OBJECT
public:
  AutofillListItem(const AutofillInputTheme& look, AutofillOption option, std::function<void(const AutofillOption&)> onSelected,
                   QWidget* parent = nullptr);
  const AutofillOption& option() const { return option_; }
  bool isHovered() const { return hovered_; }
  QSize sizeHint() const override { return {200, 40}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

private:
  AutofillInputTheme look_;
  AutofillOption option_;
  std::function<void(const AutofillOption&)> onSelected_;
  bool hovered_ = false;
};

struct AutofillInputFieldOptions {
  std::vector<AutofillOption> options;
  std::function<void(const AutofillOption&)> onSelected;
  QString recommendation;
  std::function<void(const QString&)> onFieldSubmitted;
  QString initialValue;
  QString hintText;
  std::function<void(const QString&)> onChanged;  // every change of the text, as the text field's
};

// A text field that lists matching suggestions under itself while it has focus.
class AutofillInputField : public TextInputField {
  Q_OBJECT
public:
  AutofillInputField(const Theme& theme, AutofillInputFieldOptions options, QWidget* parent = nullptr);
  ~AutofillInputField() override;

  bool isPanelShown() const;
  QWidget* panel() const { return panel_; }
  std::vector<AutofillListItem*> rows() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void refresh(const QString& typed);
  void updatePanel();
  void select(const AutofillOption& option);

  AutofillInputFieldOptions autofill_;
  AutofillInputTheme look_;
  QScrollArea* panel_ = nullptr;
  bool suppressed_ = false;
  int matchCount_ = 0;  // after a choice, until the text changes again
};

}  // namespace halvex::ui_library
