#pragma once
#include <QWidget>

#include <functional>

namespace halvex::ui_library {

// A transparent layer over the whole window under an opened menu or panel (its card): a click
// beside the card or Escape dismisses it, and the screen under it takes no click, wheel or key
// meanwhile.
class DismissLayer : public QWidget {
  Q_OBJECT
public:
  explicit DismissLayer(std::function<void()> onDismiss, QWidget* parent = nullptr);
  void setCard(QWidget* card) { card_ = card; }
  QWidget* card() const { return card_; }

protected:
  void mousePressEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void wheelEvent(QWheelEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  bool focusNextPrevChild(bool next) override;

private:
  void dismiss();

  std::function<void()> onDismiss_;
  QWidget* card_ = nullptr;
};

// Clips painting to a rounded box of an ancestor (a menu's card), so that the fills of the
// entries inside follow its corners.
void clipToRoundedAncestor(QPainter& painter, const QWidget* self, const QWidget* ancestor, double radius);

}  // namespace halvex::ui_library
