#pragma once
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "device_communication/connectivity/usb/address_mode.h"

#include "ui/cubit/safe_cubit.h"

// What the addressing and de-addressing tabs share: a run over the bus rows that a cancel stops
// before its next row, and a view that renders each state against the one before it.
namespace halvex::ui {

template <typename State>
class QvBusRunCubit : public SafeCubit<State> {
protected:
  using SafeCubit<State>::SafeCubit;

  template <typename F>
  void update(F&& change) {
    auto next = this->state();
    change(next);
    this->emitState(std::move(next));
  }
  // False when the run must stop before its next row: the holder is closed, or a cancel was asked
  // for (the run then ends here and the tab is free again).
  bool mayGoOn() {
    if (this->isClosed()) return false;
    if (this->state().isCancelling) {
      update([](State& s) {
        s.isProcessing = false;
        s.isCancelling = false;
      });
      return false;
    }
    return true;
  }
};

// The sixteen rows of a tab, one per bus address from QV1 to QV16.
template <typename Item>
std::vector<Item> qvBusRows() {
  std::vector<Item> items;
  for (int i = 0; i < 16; ++i) {
    Item item;
    item.index = i;
    item.addressMode = *usb::addressModeAt(i + 1);
    items.push_back(item);
  }
  return items;
}

// The tab's footer below its rows, named for tests; returns the footer's own column.
inline QVBoxLayout* addQvBusRunFooter(QVBoxLayout* outer, const char* name, QWidget** footer) {
  *footer = new QWidget;
  (*footer)->setObjectName(name);
  auto* area = new QVBoxLayout(*footer);
  area->setContentsMargins(16, 8, 16, 16);
  outer->addWidget(*footer);
  return area;
}

// Renders the current state at once (against the initial one), then every later state against
// the state before it.
template <typename State, typename Cubit>
Subscription renderQvBusRun(Cubit& cubit, std::function<void(const State&, const State&)> render) {
  render(State{}, cubit.state());
  auto previous = std::make_shared<State>(cubit.state());
  return cubit.stream().listen([previous, render](const State& state) {
    const auto before = *previous;
    *previous = state;
    render(before, state);
  });
}

}  // namespace halvex::ui
