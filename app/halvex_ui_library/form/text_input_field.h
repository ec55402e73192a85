#pragma once
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "halvex_ui_library/form/input_formatter.h"
#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

struct TextInputFieldOptions {
  std::optional<QString> label;  // none: no label line; empty: an empty line
  bool isRequired = false;       // appends " (*)" to the label
  QString initialValue;
  QString hintText;
  QString recommendation;  // advice line below, always laid out
  std::function<void(const QString&)> onChanged;
  std::function<void(const QString&)> onFieldSubmitted;
  std::function<void()> onFocusLost;
  std::optional<QString> errorText;
  bool obscureText = false;
  std::optional<int> maxLength;
  std::vector<InputFormatter> inputFormatters;
  QWidget* autocomplete = nullptr;  // placed directly under the field
  QWidget* prefixIcon = nullptr;
  QWidget* suffixIcon = nullptr;
  bool fieldOnly = false;  // the bare field: no label, suggestions, gap or recommendation
};

// The single-line text field: label, underlined field, error line (at most three lines),
// suggestions and advice. It validates nothing; the caller hands in the error text.
class TextInputField : public QWidget {
  Q_OBJECT
public:
  TextInputField(const Theme& theme, TextInputFieldOptions options, QWidget* parent = nullptr);
  ~TextInputField() override;

  QString text() const { return edit_->text(); }
  void setText(const QString& text);
  QLineEdit* lineEdit() const { return edit_; }
  void setRecommendation(QString recommendation) {
    options_.recommendation = std::move(recommendation);
    update();
  }
  // Rebuilds with a new error text (none: the normal look).
  void setErrorText(std::optional<QString> errorText);
  const TextInputFieldOptions& options() const { return options_; }

  // State colours, for looks and tests.
  QColor labelColor() const;
  QColor underlineColor() const;
  QColor hintColor() const { return hintColor_; }
  QString labelText() const;
  // Error text as shown (cut after three lines).
  QString shownErrorText() const;
  QRect fieldRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {80, sizeHint().height()}; }

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void updateLabelColor();
  void applyHintColor();
  void onEdited(const QString& newText);
  int labelHeight() const;
  int errorHeight() const;
  int errorTextWidth() const;
  void relayout();

  Theme theme_;
  TextInputFieldOptions options_;
  InputFieldTheme look_;
  QLineEdit* edit_;
  QString acceptedText_;
  std::optional<QColor> labelColor_;
  QColor underlineColor_;
  QColor hintColor_;
};

}  // namespace halvex::ui_library
