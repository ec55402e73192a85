/*
 * Holds the scroll position of the settings page steady while its cards still appear and change
 * size. Layout events and changes of the scroll range lead to update, which either goes back to
 * the shared place or, once the hold has ended, records the card now at the top. A wheel turn, a
 * key or a press on the scroll bar ends the hold.
 */
#include "ui/settings/settings_page_place.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include "ui/settings/settings_screen.h"

namespace halvex::ui {

SettingsPagePlaceKeeper::SettingsPagePlaceKeeper(SettingsScreen* page, std::shared_ptr<SettingsPagePlace> place)
    : QObject(page),
      column_(page->column()),
      scroll_(page->findChild<QScrollArea*>("settingsScroll")),
      viewport_(scroll_->viewport()),
      bar_(scroll_->verticalScrollBar()),
      place_(std::move(place)),
      holding_(place_->card >= 0) {
  QScrollBar* bar = scroll_->verticalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this, [this] { update(); });
  connect(bar, &QScrollBar::valueChanged, this, [this] {
    if (!placing_) note();
  });
  // Every card, the ones that show themselves later included, moves what lies below it.
  for (QWidget* card : column_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) card->installEventFilter(this);
  column_->installEventFilter(this);
  // The user's own scrolling ends the hold.
  scroll_->viewport()->installEventFilter(this);
  bar->installEventFilter(this);
}

bool SettingsPagePlaceKeeper::eventFilter(QObject* watched, QEvent* event) {
  const bool scrolling = watched == viewport_ || watched == bar_;
  switch (event->type()) {
    case QEvent::Wheel:
    case QEvent::KeyPress:
      holding_ = false;
      break;
    case QEvent::MouseButtonPress:
      if (watched == bar_) holding_ = false;
      break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
      // After the layout has placed everything.
      if (!scrolling) QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void SettingsPagePlaceKeeper::update() { holding_ ? hold() : note(); }

void SettingsPagePlaceKeeper::hold() {
  QLayoutItem* item = column_->layout()->itemAt(place_->card);
  QWidget* card = item ? item->widget() : nullptr;
  if (!card) return;
  // With offset 30, a card pushed from 480 to 624 moves the bar from 510 to 654.
  const int top = card->mapTo(scroll_->widget(), QPoint(0, 0)).y();
  // The bar limits the value to its present range, so on a page that is still short the view stops
  // early; the flag keeps note from recording that.
  placing_ = true;
  scroll_->verticalScrollBar()->setValue(top + place_->offset);
  placing_ = false;
}

void SettingsPagePlaceKeeper::note() {
  const int value = scroll_->verticalScrollBar()->value();
  QLayout* column = column_->layout();
  for (int i = 0; i < column->count(); ++i) {
    QWidget* card = column->itemAt(i)->widget();
    if (!card || !card->isVisible()) continue;
    const int top = card->mapTo(scroll_->widget(), QPoint(0, 0)).y();
    // Passes cards wholly above the view. With 230 scrolled, a card ending at 224 is passed and
    // the next, at 248, is noted with offset -18, which hold adds back.
    if (top + card->height() <= value) continue;
    *place_ = {i, value - top};
    return;
  }
  *place_ = {};
}

}  // namespace halvex::ui
