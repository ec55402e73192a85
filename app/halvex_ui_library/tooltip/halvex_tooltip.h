#pragma once
#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

class HalvexOverlay;

enum class HalvexTooltipType { data };

// The bubble outline: a rectangle with corners of 10 and a 10 × 9 pointer under its centre.
QPainterPath halvexTooltipBorder(const QRectF& bubble);
// The widest line a tooltip message may take in a window of this width.
double tooltipMaxLineWidth(double windowWidth);

// The bubble itself: wrapped message lines on the tooltip colour.
class TooltipBubble : public QWidget {
  Q_OBJECT
public:
  TooltipBubble(const Theme& theme, QString message, double windowWidth, QWidget* parent = nullptr);
  QString lines() const { return lines_; }
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  CustomTooltipTheme look_;
  QString lines_;
};

// Shows a message in a bubble above its child when the child is tapped.
class HalvexTooltip : public QWidget {
  Q_OBJECT
public:
  HalvexTooltip(const Theme& theme, HalvexTooltipType type, QString message, QWidget* child, QWidget* parent = nullptr);
  ~HalvexTooltip() override;
  QString message() const { return message_; }
  QWidget* child() const { return child_; }
  TooltipBubble* bubble() const;
  void showBubble();
  void hideBubble();

protected:
  void mouseReleaseEvent(QMouseEvent*) override;
  void resizeEvent(QResizeEvent*) override;

public:
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

private:
  Theme theme_;
  QString message_;
  QWidget* child_;
  std::unique_ptr<HalvexOverlay> overlay_;
  std::function<void()> cancelHide_;
};

// A text on one line at its style's size: in full when it fits, else cut with an ellipsis and
// with its full text in a tooltip on tap.
class TextWithTooltipOnOverflow : public QWidget {
  Q_OBJECT
public:
  TextWithTooltipOnOverflow(const Theme& theme, QString text, TextStyle style, Qt::Alignment alignment = Qt::AlignCenter,
                            QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const { return text_; }
  bool isOverflowing() const;
  HalvexTooltip* tooltip() const { return tooltip_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void resizeEvent(QResizeEvent*) override;

private:
  void rebuild();
  Theme theme_;
  QString text_;
  TextStyle style_;
  Qt::Alignment alignment_;
  QWidget* shown_ = nullptr;
  HalvexTooltip* tooltip_ = nullptr;
};

}  // namespace halvex::ui_library
