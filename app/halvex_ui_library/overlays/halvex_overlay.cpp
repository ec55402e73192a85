/*
 * Keeps overlay widgets above the other children of a window. Each HalvexOverlay is a handle to
 * one entry, while a single OverlayRoot per window holds the shared list, places and raises the
 * entries, and watches the window's events. The root is created on the first show and, as a child
 * of the window, is destroyed with it.
 */
#include "halvex_ui_library/overlays/halvex_overlay.h"

#include <QEvent>
#include <QTimer>

namespace halvex::ui_library {
namespace {

constexpr const char* placementProperty = "halvexOverlayPlacement";

// One per window: keeps the entries on top and placed as the window changes.
class OverlayRoot : public QObject {
public:
  explicit OverlayRoot(QWidget* window) : QObject(window), window_(window) {
    setObjectName("halvexOverlayRoot");
    window->installEventFilter(this);
  }

  static OverlayRoot* of(QWidget* window) {
    // OverlayRoot has no meta-object of its own, so the search knows it by its object name alone;
    // no other direct child may use that name.
    if (auto* root = window->findChild<OverlayRoot*>(QStringLiteral("halvexOverlayRoot"), Qt::FindDirectChildrenOnly))
      return root;
    return new OverlayRoot(window);
  }

  void add(QWidget* entry, OverlayPlacement placement) {
    // The pointers go null as their widgets are destroyed; empty slots are cleared here.
    entries_.removeAll(nullptr);
    entries_.append(entry);
    placements_[entry] = std::move(placement);
    QObject::connect(entry, &QObject::destroyed, this, [this, entry] {
      entries_.removeAll(entry);
      placements_.remove(entry);
    });
    // Setting the parent hides a widget, so show() comes after it, and placing comes between so
    // that the entry first appears where it belongs.
    entry->setParent(window_);
    place(entry);
    entry->show();
    raiseAll();
  }

  QList<QWidget*> entries() const {
    QList<QWidget*> list;
    for (const auto& e : entries_)
      if (e && !e->isHidden()) list.append(e);
    return list;
  }

  void place(QWidget* entry) {
    const auto& placement = placements_.value(entry);
    entry->setGeometry(placement ? placement(window_->size(), entry) : QRect(QPoint(), window_->size()));
  }

protected:
  // Raising waits for the next turn because ChildAdded can arrive before the new child is fully
  // constructed.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_) {
      if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        for (QWidget* e : entries()) place(e);
      // A screen added below later must not cover the entries.
      if (event->type() == QEvent::ChildAdded) QTimer::singleShot(0, this, [this] { raiseAll(); });
    }
    return QObject::eventFilter(watched, event);
  }

private:
  void raiseAll() {
    // Raised in list order, so the entry added last ends up on top.
    for (QWidget* e : entries()) e->raise();
  }

  QWidget* window_;
  QList<QPointer<QWidget>> entries_;
  QHash<QWidget*, OverlayPlacement> placements_;
};

}  // namespace

HalvexOverlay::HalvexOverlay(QWidget* context) : window_(context ? context->window() : nullptr) {}

void HalvexOverlay::show(QWidget* element, OverlayPlacement placement) {
  remove();
  // The element is taken over even when there is no window to show it in.
  if (!window_) {
    delete element;
    return;
  }
  entry_ = element;
  OverlayRoot::of(window_)->add(element, std::move(placement));
}

void HalvexOverlay::remove() {
  if (entry_) {
    // Hidden at once so that entriesOf stops listing it, but deleted later because the call may
    // come from the entry's own event handler.
    entry_->hide();
    entry_->deleteLater();
  }
  entry_ = nullptr;
}

QList<QWidget*> HalvexOverlay::entriesOf(QWidget* window) {
  if (!window) return {};
  if (auto* root = window->findChild<OverlayRoot*>(QStringLiteral("halvexOverlayRoot"), Qt::FindDirectChildrenOnly))
    return root->entries();
  return {};
}

}  // namespace halvex::ui_library
