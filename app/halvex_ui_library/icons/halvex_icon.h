#pragma once
#include <functional>
#include <QWidget>

#include <optional>

#include "halvex_ui_library/icons/halvex_icons.h"

namespace halvex::ui_library {

// One glyph at a size, inside a 1-wide transparent border (the widget is size + 2 square).
class HalvexIcon : public QWidget {
  Q_OBJECT
public:
  HalvexIcon(Glyph icon, double size, std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

  Glyph icon() const { return icon_; }
  double iconSize() const { return size_; }
  // None: the surrounding icon colour (the foreground of the control it stands in).
  std::optional<QColor> color() const { return color_; }
  void setColor(std::optional<QColor> color);
  void setIconSize(double size);
  void setIcon(Glyph icon);
  void setFallbackColor(const QColor& color);

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  Glyph icon_;
  double size_;
  std::optional<QColor> color_;
  QColor fallbackColor_ = Qt::black;
};

// A glyph that runs an action when clicked (a plain icon button: pointer cursor, no frame).
class TappableIcon : public HalvexIcon {
  Q_OBJECT
public:
  TappableIcon(Glyph icon, double size, std::optional<QColor> color, std::function<void()> onTap,
               QWidget* parent = nullptr);

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  std::function<void()> onTap_;
};

// A glyph at 36 with the "unavailable" badge at its bottom-right corner.
class HalvexStatusIcon : public QWidget {
  Q_OBJECT
public:
  enum class IconStatus { unavailable };
  HalvexStatusIcon(Glyph icon, QColor surface, QColor badgeColor, IconStatus status = IconStatus::unavailable,
                   QWidget* parent = nullptr);
  QSize sizeHint() const override { return {36, 36}; }
  static constexpr double badgeSize = 15.12;

protected:
  void paintEvent(QPaintEvent*) override;

private:
  Glyph icon_;
  QColor surface_, badgeColor_;
};

}  // namespace halvex::ui_library
