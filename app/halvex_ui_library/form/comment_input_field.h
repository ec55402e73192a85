/*
 * Declares a comment box that wraps a plain text editor, holds it to a maximum length and paints
 * its own lines and counter.
 */
#pragma once
#include <QPlainTextEdit>
#include <QWidget>

#include <functional>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

struct CommentInputFieldOptions {
  QString initialText;
  QString hintText;
  std::function<void(const QString&)> onChanged;
  // Also cuts the initial text; counted in QString units, so a character outside the basic plane
  // counts as two.
  int maxLength = 100;
};

// A multi-line comment box with a left and bottom line and a "typed/maximum" counter.
class CommentInputField : public QWidget {
  Q_OBJECT
public:
  CommentInputField(const Theme& theme, CommentInputFieldOptions options, QWidget* parent = nullptr);
  // The editor is a child deleted later by QWidget, so its filter is removed while this object is
  // still whole.
  ~CommentInputField() override { edit_->removeEventFilter(this); }

  QString text() const { return edit_->toPlainText(); }
  QString counterText() const;
  QColor underlineColor() const { return underlineColor_; }
  QPlainTextEdit* textEdit() const { return edit_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void updateColor();
  void onTextChanged();
  int boxHeight() const;

  Theme theme_;
  CommentInputFieldOptions options_;
  InputFieldTheme look_;
  QPlainTextEdit* edit_;
  // The last text within the limit, put back when an edit exceeds it.
  QString acceptedText_;
  QColor underlineColor_ = palette::grey;
};

}  // namespace halvex::ui_library
