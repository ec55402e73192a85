#pragma once
#include <QWidget>

#include "halvex_ui_library/theme/text_style.h"

namespace halvex::ui_library {

// A text in a style: wrapped to at most maxLines (0: no limit) and cut with an ellipsis, or on one
// line when maxLines is 1.
class StyledText : public QWidget {
  Q_OBJECT
public:
  StyledText(QString text, TextStyle style, int maxLines = 1, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter,
             QWidget* parent = nullptr);
  QString text() const { return text_; }
  void setText(const QString& text);
  const TextStyle& style() const { return style_; }
  void setStyle(const TextStyle& style);
  // What is drawn at the current width (line breaks, ellipsis).
  QString shownText() const;
  bool isElided() const;
  // Whether it would be cut at that width.
  bool isElidedAt(int width) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return maxLines_ != 1; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  QString text_;
  TextStyle style_;
  int maxLines_;
  Qt::Alignment alignment_;
};

}  // namespace halvex::ui_library
