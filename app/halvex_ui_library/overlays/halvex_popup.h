#pragma once
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "halvex_ui_library/overlays/halvex_overlay.h"
#include "halvex_ui_library/theme/theme.h"

namespace halvex::ui_library {

// A dimming barrier over the whole window that swallows input, with the content above it
// (stretched over the window; the content places its visible part itself). The top popup of a
// window also holds the keyboard: it takes the focus when shown, Tab cycles inside it, and keys
// meant for the screen under it go to the popup instead.
class Popup : public QWidget {
  Q_OBJECT
public:
  Popup(const Theme& theme, QWidget* content, QWidget* parent = nullptr);
  ~Popup() override;
  QWidget* content() const { return content_; }
  QColor barrierColor() const { return barrier_; }
  // Gives the keyboard to the first control inside (or to the popup itself); returns it.
  QWidget* takeFocus();
  // A click beside `card` (a dialog's visible box inside the content) calls `onDismiss`; without
  // it the barrier closes nothing.
  void setDismissal(QWidget* card, std::function<void()> onDismiss);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void keyReleaseEvent(QKeyEvent*) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;

private:
  bool isTopPopup() const;
  // Inside this popup, or inside an entry shown above it (a drop-down panel, a toast).
  bool mayHaveKeys(const QWidget* widget) const;
  QList<QWidget*> focusChain() const;

  QColor barrier_;
  QWidget* content_;
  QPointer<QWidget> focusBefore_;
  QPointer<QWidget> card_;
  std::function<void()> onDismiss_;
};

// The handle through which a screen shows one popup at a time in the window's root overlay.
class HalvexPopup {
public:
  static std::unique_ptr<HalvexPopup> of(QWidget* context, const Theme& theme);
  HalvexPopup(QWidget* context, const Theme& theme);

  // Replaces what this handle shows.
  void show(QWidget* content);
  // The same, and a click beside `card` removes the popup and then calls `onDismissed`.
  void showDismissible(QWidget* content, QWidget* card, std::function<void()> onDismissed);
  void remove();
  bool isShown() const { return overlay_.entry() != nullptr; }
  Popup* popup() const { return static_cast<Popup*>(overlay_.entry()); }

private:
  Theme theme_;
  HalvexOverlay overlay_;
};

}  // namespace halvex::ui_library
