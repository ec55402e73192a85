/*
 * Shows the profiles of SimulateDeviceCubit as a list under rows of filter chips. Each emitted
 * state rebuilds chips and rows, then is compared with the one before it to find events: a new
 * device opens the device view, and demo mode going off closes the screen. Taps go back to the
 * cubit, whose next state closes the circle. The destructor closes the cubit, so a cubit serves
 * one widget.
 */
#include "ui/simulated_device/simulate_device_widget.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "halvex_ui_library/breadcrumb/breadcrumb.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/switch/halvex_choice_chip.h"
#include "shared/async/tasks.h"
#include "ui/common/common_widgets.h"

namespace halvex::ui {

using namespace ui_library;

namespace {
// Parameters are taken by value so that the coroutine owns them while the device view is open,
// which may outlast the widget.
QCoro::Task<void> openAndReturn(std::shared_ptr<bool> alive, SimulateDeviceNavigation navigation,
                                std::shared_ptr<SimulatedDevice> device, std::shared_ptr<SimulateDeviceCubit> cubit) {
  if (navigation.openDeviceView) {
    auto opening = navigation.openDeviceView(device);
    co_await std::move(opening);
  }
  // The widget may have been destroyed while the view was open. Its flag then stops the task
  // before it shows the button or touches the closed cubit.
  if (!*alive) co_return;
  if (navigation.showConnectDeviceButton) navigation.showConnectDeviceButton();
  // Ends the selection in the cubit; without it deviceSelected would stay true and further taps
  // would do nothing.
  cubit->onNavigatedBack();
}
}  // namespace

SimulateDeviceWidget::SimulateDeviceWidget(const ConnectScreenContext& context,
                                           std::shared_ptr<SimulateDeviceCubit> cubit,
                                           SimulateDeviceNavigation navigation, QWidget* parent)
    : QWidget(parent), context_(context), cubit_(std::move(cubit)), navigation_(std::move(navigation)) {
  setObjectName("simulateDeviceWidget");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QWidget* scroll = nullptr;
  auto* column = makeScrollingColumn(&scroll, QMargins(16, 24, 16, 16));
  outer->addWidget(scroll);
  // The button gets its own copy of the callback and needs no access to the widget, which closing
  // may destroy.
  auto close = navigation_.close;
  column->addWidget(new Breadcrumb(context_.theme, {{qtext(context_.t().simulateDevice()), {}}},
                                   makeBackButton(context_.theme, [close] {
                                     if (close) close();
                                   })));
  column->addSpacing(16);
  column->addWidget(makeDivider());
  column->addSpacing(24);
  auto* chips = new QWidget;
  chipsArea_ = new QVBoxLayout(chips);
  chipsArea_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(chips);
  column->addSpacing(16);
  auto* list = new QWidget;
  listArea_ = new QVBoxLayout(list);
  listArea_->setContentsMargins(0, 0, 0, 0);
  listArea_->setSpacing(0);
  column->addWidget(new PlainCard(context_.theme, list));
  column->addStretch(1);
  // The first state is only drawn and not compared, so a device already in it would not open a
  // view.
  rebuild(cubit_->state());
  auto previous = std::make_shared<SimulateDeviceState>(cubit_->state());
  subscription_ = cubit_->stream().listen([this, previous](const SimulateDeviceState& s) {
    // The stored state is replaced before render() runs, so a state emitted during rendering is
    // compared with this one and not with an older one. The same device is then not opened twice.
    const auto before = *previous;
    *previous = s;
    render(before, s);
  });
}

// Clears the flag first, so that a pending openAndReturn() stops, then ends the subscription
// before closing the cubit.
SimulateDeviceWidget::~SimulateDeviceWidget() {
  *alive_ = false;
  subscription_.cancel();
  cubit_->close();
}

QStringList SimulateDeviceWidget::shownNames() const {
  QStringList names;
  for (auto* row : rows_)
    if (auto* item = qobject_cast<ListItem*>(row); item && item->titleText()) names << item->titleText()->text();
  return names;
}

void SimulateDeviceWidget::render(const SimulateDeviceState& previous, const SimulateDeviceState& state) {
  rebuild(state);
  // Opens a view only for a device that differs from the previous state's, so a repeated state
  // with the same pointer has no effect.
  if (state.simulatedDevice && state.simulatedDevice != previous.simulatedDevice)
    fireAndForget(openAndReturn(alive_, navigation_, state.simulatedDevice, cubit_));
  // Reacts to the change from on to off; a screen opened with demo mode already off is not closed
  // here.
  if (!state.demoModeEnabled && previous.demoModeEnabled && navigation_.close) navigation_.close();
}

void SimulateDeviceWidget::rebuild(const SimulateDeviceState& state) {
  const auto& theme = context_.theme;
  const auto& t = context_.t();
  clearLayout(chipsArea_);
  // Adds one row of equally wide chips, each drawn as selected if the state holds its filter.
  auto chipRow = [&](std::vector<std::pair<SimulateDeviceFilter, std::string_view>> chips) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 8);
    line->setSpacing(4);
    for (auto [filter, label] : chips) {
      // The callbacks share the cubit instead of capturing the widget. A tap leads to a rebuild
      // that removes the very chip that was tapped.
      auto cubit = cubit_;
      line->addWidget(new HalvexChoiceChip(theme, qtext(label), state.hasFilter(filter),
                                           [cubit, filter] { cubit->onFilterToggled(filter); }),
                      1);
    }
    chipsArea_->addWidget(row);
  };
  chipRow({{SimulateDeviceFilter::air, t.air()}, {SimulateDeviceFilter::water, t.water()},
           {SimulateDeviceFilter::sensors, t.sensors()}});
  // Origin chips need both debug mode and the loading of external profiles.
  if (state.debugModeEnabled && state.loadExternalProfilesEnabled)
    chipRow({{SimulateDeviceFilter::internalProfiles, t.internal()}, {SimulateDeviceFilter::externalProfiles, t.external()}});

  clearLayout(listArea_);
  // These pointers refer to the items just removed from the layout, so they are dropped before new
  // rows come in.
  rows_.clear();
  for (const auto& profile : state.filteredUiProfiles()) {
    ListItemOptions row;
    row.leading = new HalvexIcon(*HalvexIcons::iconDataFromValue("qvDevice"), 36);
    // Picks the same text that filteredUiProfiles() sorts by, so the titles appear in alphabetical
    // order.
    row.title = QString::fromStdString(state.useProfileName ? profile.name() : profile.deviceDescription());
    row.trailingIcon = new HalvexIcon(HalvexIcons::rightArrow, 24);
    auto cubit = cubit_;
    // The row keeps its own copy of the profile, so a tap does not depend on the state the list
    // was built from.
    row.onTap = [cubit, profile] { fireAndForget(cubit->onUiProfileSelected(profile)); };
    auto* item = new ListItem(theme, row);
    listArea_->addWidget(item);
    rows_.push_back(item);
  }
}

}  // namespace halvex::ui
