/*
 * Remembers a scroll position and sets it again whenever the bar's range allows it.
 */
#include "halvex_ui_library/helpers/scroll_position_keeper.h"

#include <QScrollArea>
#include <QScrollBar>

namespace halvex::ui_library {

ScrollPositionKeeper::ScrollPositionKeeper(QScrollArea* area) : ScrollPositionKeeper(area, area->verticalScrollBar()->value()) {}

// Being a child of the area, the keeper is deleted with it.
ScrollPositionKeeper::ScrollPositionKeeper(QScrollArea* area, int kept) : QObject(area), area_(area), kept_(kept) {
  auto* bar = area_->verticalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this, [this](int, int) { restore(); });
  connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
    // A shorter content pulls the position to its end: that is no position the user chose.
    const bool clamped = value == bar->maximum() && kept_ > value;
    // With 500 kept, a maximum falling to 200 reports 200, and 500 stays.
    if (!restoring_ && !clamped) kept_ = value;
  });
  restore();
}

void ScrollPositionKeeper::restore() {
  auto* bar = area_->verticalScrollBar();
  // Out of reach for now; a later rangeChanged tries again.
  if (kept_ > bar->maximum() || bar->value() == kept_) return;
  restoring_ = true;
  bar->setValue(kept_);
  restoring_ = false;
}

}  // namespace halvex::ui_library
