#include "halvex_ui_library/helpers/scroll_position_keeper.h"

#include <QScrollArea>
#include <QScrollBar>

namespace halvex::ui_library {

ScrollPositionKeeper::ScrollPositionKeeper(QScrollArea* area) : QObject(area), area_(area) {
  auto* bar = area_->verticalScrollBar();
  kept_ = bar->value();
  connect(bar, &QScrollBar::rangeChanged, this, [this](int, int) { restore(); });
  connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
    // A shorter content pulls the position to its end: that is no position the user chose.
    const bool clamped = value == bar->maximum() && kept_ > value;
    if (!restoring_ && !clamped) kept_ = value;
  });
}

void ScrollPositionKeeper::restore() {
  auto* bar = area_->verticalScrollBar();
  if (kept_ > bar->maximum() || bar->value() == kept_) return;
  restoring_ = true;
  bar->setValue(kept_);
  restoring_ = false;
}

}  // namespace halvex::ui_library
