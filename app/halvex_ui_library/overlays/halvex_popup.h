#pragma once
#include <QWidget>

#include <memory>

#include "halvex_ui_library/overlays/halvex_overlay.h"
#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

// A dimming barrier over the whole window that swallows input, with the content above it
// (stretched over the window; the content places its visible part itself).
class Popup : public QWidget {
  Q_OBJECT
public:
  Popup(const Theme& theme, QWidget* content, QWidget* parent = nullptr);
  QWidget* content() const { return content_; }
  QColor barrierColor() const { return barrier_; }

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;

private:
  QColor barrier_;
  QWidget* content_;
};

// The handle through which a screen shows one popup at a time in the window's root overlay.
class HalvexPopup {
public:
  static std::unique_ptr<HalvexPopup> of(QWidget* context, const Theme& theme);
  HalvexPopup(QWidget* context, const Theme& theme);

  // Replaces what this handle shows.
  void show(QWidget* content);
  void remove();
  bool isShown() const { return overlay_.entry() != nullptr; }
  Popup* popup() const { return static_cast<Popup*>(overlay_.entry()); }

private:
  Theme theme_;
  HalvexOverlay overlay_;
};

}  // namespace halvex::ui_library
