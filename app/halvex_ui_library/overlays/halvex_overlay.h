#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>

namespace halvex::ui_library {

// Places an entry in the window (its whole area by default).
using OverlayPlacement = std::function<QRect(const QSize& window, QWidget* entry)>;

// Owns at most one entry in the root overlay of a window: the top of the window above every
// screen, kept on top when screens change below it.
class HalvexOverlay {
public:
  // Bound to the window that holds `context`.
  explicit HalvexOverlay(QWidget* context);
  ~HalvexOverlay() = default;
  HalvexOverlay(const HalvexOverlay&) = delete;
  HalvexOverlay& operator=(const HalvexOverlay&) = delete;

  // Removes the owned entry, then inserts `element` above all entries of the window.
  void show(QWidget* element, OverlayPlacement placement = {});
  void remove();
  QWidget* entry() const { return entry_; }
  QWidget* window() const { return window_; }

  // The window's entries, bottom to top.
  static QList<QWidget*> entriesOf(QWidget* window);

private:
  QPointer<QWidget> window_;
  QPointer<QWidget> entry_;
};

}  // namespace halvex::ui_library
