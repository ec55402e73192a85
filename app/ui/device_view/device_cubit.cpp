/*
 * Holds the state behind one device view and keeps its models in step with settings, edits and the
 * device's values. An edit passes through the property rules, is merged with earlier edits and
 * compared with what the device holds; then the models are built again. Beside that, a background
 * loop rereads selected values at intervals and puts them beneath the pending edits. Models take
 * their settings from the emitted state, so a changed setting must be emitted before a rebuild.
 * The loops hold the cubit only weakly while they wait and lock it again afterwards.
 */
#include "ui/device_view/device_cubit.h"

#include <QTimer>

#include "application/use_cases/value_editing/device_property_changed_use_case.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "device_communication/device/exceptions/device_communication_exception.h"
#include "shared/async/tasks.h"

namespace halvex::ui {
namespace {

// Carries a task's outcome into a completer that a timer may complete too. Copies of the completer
// share one state, so each side checks isCompleted and the first one wins. An exception is handed
// on through completeError to whoever awaits the future.
template <typename T>
QCoro::Task<void> settle(QCoro::Task<T> task, Completer<std::optional<T>> done) {
  try {
    auto value = co_await std::move(task);
    if (!done.isCompleted()) done.complete(std::optional<T>(std::move(value)));
  } catch (...) {
    if (!done.isCompleted()) done.completeError(std::current_exception());
  }
}

// The task's value, or none when it has not finished in time (it keeps running; its late result is
// dropped).
template <typename T>
QCoro::Task<std::optional<T>> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds timeout) {
  Completer<std::optional<T>> done;
  QTimer::singleShot(timeout, currentThreadContext(), [done]() mutable {
    if (!done.isCompleted()) done.complete(std::optional<T>());
  });
  // The task moves into a coroutine of its own, so it can outlive this one after a time-out.
  fireAndForget(settle(std::move(task), done));
  co_return co_await done.future();
}

using Connected = Result<HalvexDevicePtr, DeviceCommunicationError>;
using Read = Result<DeviceConfiguration, DeviceCommunicationError>;

DeviceCommunicationError timedOut() {
  return DeviceCommunicationError::of(GeneralDeviceCommunicationException("The device did not answer in time"));
}

// The call goes on after a time-out, in the background: it holds the services it runs on, which the
// view may give up meanwhile.
QCoro::Task<Connected> connectHolding(std::shared_ptr<DeviceServices> services) {
  co_return co_await services->connectToDevice();
}

QCoro::Task<Read> readHolding(std::shared_ptr<DeviceServices> services, HalvexDevicePtr device,
                              std::vector<DeviceProperty> properties) {
  co_return co_await services->readConfiguration(std::move(device), {}, std::move(properties),
                                                 ReadOptions{.suppressLogSearchEvent = true});
}

// Folds three outcomes into one result: an answer is passed on, while a time-out and an exception
// become errors. Callers therefore need no try block around it.
QCoro::Task<Connected> connectWithTimeout(std::shared_ptr<DeviceServices> services, std::chrono::milliseconds timeout) {
  try {
    auto result = co_await withTimeout(connectHolding(services), timeout);
    if (!result) co_return Connected::error(timedOut());
    co_return std::move(*result);
  } catch (...) {
    co_return Connected::error(DeviceCommunicationError::of(GeneralDeviceCommunicationException("Connecting failed")));
  }
}

// A missing device or missing metadata never matches, not even when it is missing on both sides.
bool sameSerialNumber(const HalvexDevicePtr& a, const HalvexDevicePtr& b) {
  return a && b && a->metadata() && b->metadata() && a->metadata()->serialNumber() == b->metadata()->serialNumber();
}

}  // namespace

std::shared_ptr<DeviceCubit> DeviceCubit::create(DeviceCubitDependencies d) {
  const auto& profile = d.device->uiProfile();
  DeviceState initial{
      .deviceStateStatus = profile.isGenerated() ? DeviceStateStatus::showDeviceParameters : DeviceStateStatus::showDeviceData,
      .device = d.device,
      .currentDeviceConfiguration = d.configuration,
      .isLive = d.device->metadata() && d.device->metadata()->isPowered(),
      .isUiProfileGenerated = profile.isGenerated(),
  };
  // The private constructor rules out make_shared. subscribe has to wait until the shared pointer
  // exists, because weak_from_this gives an empty pointer during construction.
  std::shared_ptr<DeviceCubit> cubit(new DeviceCubit(std::move(d), std::move(initial)));
  cubit->subscribe();
  return cubit;
}

DeviceCubit::DeviceCubit(DeviceCubitDependencies dependencies, DeviceState initial)
    : SafeCubit<DeviceState>(std::move(initial)), d_(std::move(dependencies)) {
  // Settled before the first models are built, since buildProfileUiModel reads it. An unknown
  // connection type counts as a simulation, which also means that no live values are read.
  connectionType_ = d_.connectionTypeService && d_.connectionTypeService->connectionType()
                        ? *d_.connectionTypeService->connectionType()
                        : ConnectionType::simulation;
  if (!d_.rounder) d_.rounder = std::make_shared<units::LocalizedNumberRounder>([] { return std::string("en-US"); });
  // The first models: no settings and no user yet; the sources bring them at once.
  auto next = state();
  next.rawDataUiModel = std::make_shared<RawDataUiModel>(buildRawDataUiModel(d_.configuration, d_.device->uiProfile().name()));
  // With no edits yet, the shown, initial and held models are one and the same object.
  next.profileUiModel = next.initialProfileUiModel = next.heldProfileUiModel = buildProfileUiModel(d_.configuration);
  next.filteredParameters = allParametersOf(*next.profileUiModel);
  emitState(std::move(next));
  if (d_.makeDeviceServices) services_ = d_.makeDeviceServices(d_.connector);
}

DeviceCubit::~DeviceCubit() { subscriptions_.cancelAll(); }

void DeviceCubit::subscribe() {
  const auto weak = weak_from_this();
  auto& s = d_.sources;
  // Wraps a source's callback so that it holds the cubit only while it runs. The cubit owns the
  // subscription, so a strong capture here could keep the cubit alive through its own member.
  auto listen = [&]<typename T>(Stream<T> stream, std::function<void(DeviceCubit&, const T&)> onValue) {
    subscriptions_.add(stream.listen([weak, onValue](const T& value) {
      if (auto self = weak.lock(); self && !self->isClosed()) onValue(*self, value);
    }));
  };
  // The unit settings go into the models, so the state gets them first and the rebuild follows. A
  // flag the models are not built from, such as showRawData below, needs only the update.
  listen(s.unitSettings, std::function<void(DeviceCubit&, const units::UnitSettings&)>([](DeviceCubit& c, const auto& v) {
           c.update([&](DeviceState& st) { st.unitSettings = v; });
           c.rebuild();
         }));
  listen(s.showRawData, std::function<void(DeviceCubit&, const bool&)>(
                            [](DeviceCubit& c, const bool& v) { c.update([&](DeviceState& st) { st.showRawDataButton = v; }); }));
  listen(s.debugModeActive, std::function<void(DeviceCubit&, const bool&)>([](DeviceCubit& c, const bool& v) {
           c.update([&](DeviceState& st) { st.debugModeActive = v; });
           c.rebuild();
         }));
  listen(s.workflowsEnabledForDemoMode, std::function<void(DeviceCubit&, const bool&)>([](DeviceCubit& c, const bool& v) {
           c.update([&](DeviceState& st) { st.areWorkflowsEnabledForDemoMode = v; });
           c.rebuild();
         }));
  // The stored user first, then every change of sign-in.
  if (s.getUser) {
    // Everything goes in as parameters and nothing as a capture: parameters are kept in the
    // coroutine's frame, while the lambda object is gone once this statement ends.
    fireAndForget([](std::weak_ptr<DeviceCubit> self, std::function<QCoro::Task<std::optional<cloud::HalvexCloudUserDto>>()> get)
                      -> QCoro::Task<void> {
      auto user = co_await get();
      auto cubit = self.lock();
      if (!cubit || cubit->isClosed()) co_return;
      cubit->update([&](DeviceState& st) { st.user = user; });
      cubit->rebuild();
      // Listening starts once the stored user is in place, so a slow getUser cannot overwrite a
      // later sign-in.
      cubit->subscriptions_.add(cubit->d_.sources.userStream.listen([self](const std::optional<cloud::HalvexCloudUserDto>& u) {
        if (auto c = self.lock(); c && !c->isClosed()) {
          c->update([&](DeviceState& st) { st.user = u; });
          c->rebuild();
        }
      }));
    }(weak, s.getUser));
  }
  if (s.communicationState) {
    // Gives the flag its starting value, which the stream then keeps up to date. It is no part of
    // the emitted state; the live-value loop looks at it in its next turn.
    isCommunicationBlocked_ = s.communicationState->communicationState() != CommunicationState::allowed;
    subscriptions_.add(s.communicationState->communicationStateStream().listen([weak](const CommunicationState& state) {
      if (auto self = weak.lock()) self->isCommunicationBlocked_ = state != CommunicationState::allowed;
    }));
  }
  if (s.connectionState) {
    // Each live reading disconnects and connects again, which would notify the user every few
    // seconds, so connections made during a reading stay quiet. The reconnect step after a failed
    // cycle comes before that flag is set, so a connection regained there is announced.
    subscriptions_.add(s.connectionState->connectionStateStream().listen([weak](const ConnectionState& state) {
      auto self = weak.lock();
      if (self && !self->isClosed() && state == ConnectionState::connected && !self->isReadingLiveValues_ &&
          self->d_.sources.notifyUserSuccess)
        self->d_.sources.notifyUserSuccess();
    }));
  }
  fireAndForget(liveValueLoop(weak));
  listen(s.showAllKpis, std::function<void(DeviceCubit&, const bool&)>(
                            [](DeviceCubit& c, const bool& v) { c.update([&](DeviceState& st) { st.showAllKpis = v; }); }));
}

// Emits a changed copy of the whole state. References taken from state() before the call may point
// into what is being replaced, so callers finish with them first.
void DeviceCubit::update(const std::function<void(DeviceState&)>& change) {
  auto next = state();
  change(next);
  emitState(std::move(next));
}

// Takes device, settings and user from the state but the values from its argument. The same
// settings can so give one model of the edits and another of what the device holds.
std::shared_ptr<const ProfileUiModel> DeviceCubit::buildProfileUiModel(const DeviceConfiguration& configuration) const {
  const auto& st = state();
  BuildProfileUiModelUseCase::Input input(d_.javaScriptExecutor, configuration, st.device->uiProfile(),
                                          st.device->metadata() && st.device->metadata()->isPowered(), st.unitSettings);
  input.debugModeActive = st.debugModeActive;
  input.areWorkflowsEnabledForDemoMode = st.areWorkflowsEnabledForDemoMode;
  input.isSimulatedConnection = connectionType_ == ConnectionType::simulation;
  input.user = jsUserIdentityOf(st.user);
  return std::make_shared<const ProfileUiModel>(BuildProfileUiModelUseCase(std::move(input), d_.rounder).execute());
}

// A new edit builds on the pending ones, or on the device's values when there are none.
const DeviceConfiguration& DeviceCubit::editBase() const {
  return state().newDeviceConfiguration ? *state().newDeviceConfiguration : state().currentDeviceConfiguration;
}

void DeviceCubit::onPropertyChanged(const DisplayParameter& parameter, const ScriptValue& value) {
  if (isClosed()) return;
  const auto& st = state();
  DevicePropertyChangedUseCase::Input input{.isDevicePowered = st.device->metadata() && st.device->metadata()->isPowered(),
                                            .configuration = editBase(),
                                            .parameter = parameter};
  input.debugModeActive = st.debugModeActive;
  input.javaScriptExecutor = d_.javaScriptExecutor;
  input.unitSettings = st.unitSettings;
  input.user = st.user;
  input.newValue = value;
  // One edited parameter can yield a whole set of property changes. Without a result the state
  // stays as it is.
  const auto changes = DevicePropertyChangedUseCase(std::move(input)).execute();
  if (changes) updateDeviceConfigurationChanges(*changes);
}

// Lays the new values over the pending edits, then keeps as changes only those that differ from
// the device. If the device holds 5, an edit to 7 is a change; a further edit back to 5 empties
// the change set, though newDeviceConfiguration stays set. A property without a current value is
// not listed as a change.
void DeviceCubit::updateDeviceConfigurationChanges(const ChangeSet& changeSet) {
  const auto& st = state();
  ChangeSet merged = st.deviceConfigurationChanges;
  for (const auto& [property, value] : changeSet) merged.set(property, value);
  auto newConfiguration = editBase().updateProperties(merged);
  ChangeSet changes;
  for (const auto& [property, value] : merged) {
    const auto current = st.currentDeviceConfiguration.getValue(property);
    if (current && *current != value) changes.set(property, value);
  }
  update([&](DeviceState& next) {
    next.newDeviceConfiguration = newConfiguration;
    next.deviceConfigurationChanges = changes;
  });
  updateUiModels(newConfiguration);
}

// The models are rebuilt first, because the update after it copies the new profile model into the
// initial one.
void DeviceCubit::onRevert() {
  updateUiModels(state().currentDeviceConfiguration);
  update([](DeviceState& st) {
    st.newDeviceConfiguration.reset();
    st.deviceConfigurationChanges = {};
    st.initialProfileUiModel = st.profileUiModel;
  });
}

void DeviceCubit::onSearchTextChanged(const std::string& text) {
  if (text == state().searchText) return;
  update([&](DeviceState& st) {
    st.searchText = text;
    st.filteredParameters = filterParameters(text, st.profileUiModel->dataWidgetUiModel.sections, d_.text);
  });
}

// Rebuilds the shown models and filters the parameters again with the current search text. A null
// `held` leaves the held model alone, unless the values equal the device's. The configuration may
// be a reference into the state itself, so everything that reads it comes before the update.
void DeviceCubit::updateUiModels(const DeviceConfiguration& configuration, std::shared_ptr<const ProfileUiModel> held) {
  if (isClosed()) return;
  auto profileModel = buildProfileUiModel(configuration);
  auto rawModel = std::make_shared<const RawDataUiModel>(buildRawDataUiModel(configuration, state().device->uiProfile().name()));
  // Without edits both models show the same values; an edit alone leaves what the device holds.
  if (configuration.propertyToValue() == state().currentDeviceConfiguration.propertyToValue()) held = profileModel;
  update([&](DeviceState& st) {
    st.profileUiModel = profileModel;
    if (held) st.heldProfileUiModel = held;
    st.rawDataUiModel = rawModel;
    st.filteredParameters = filterParameters(st.searchText, profileModel->dataWidgetUiModel.sections, d_.text);
  });
}

void DeviceCubit::rebuild() {
  if (isClosed()) return;
  // Rows mark a value as changed by comparing with the held model, so it follows the same settings.
  auto held = state().newDeviceConfiguration ? buildProfileUiModel(state().currentDeviceConfiguration) : nullptr;
  updateUiModels(editBase(), held);
  // The initial model follows the device's values even while edits are pending, so it takes the
  // held model then.
  update([&](DeviceState& st) { st.initialProfileUiModel = held ? held : st.profileUiModel; });
}

// Makes the given configuration the device's current one and drops the pending edits. Everything
// goes out in one emission, so no listener sees the new values together with the old edits.
void DeviceCubit::refreshUiModel(const DeviceConfiguration& configuration, DeviceStateStatus status) {
  if (isClosed()) return;
  auto next = state();
  next.currentDeviceConfiguration = configuration;
  auto profileModel = buildProfileUiModel(configuration);
  next.deviceStateStatus = status;
  next.profileUiModel = next.initialProfileUiModel = next.heldProfileUiModel = profileModel;
  next.rawDataUiModel = std::make_shared<const RawDataUiModel>(buildRawDataUiModel(configuration, next.device->uiProfile().name()));
  next.newDeviceConfiguration.reset();
  next.deviceConfigurationChanges = {};
  next.filteredParameters = filterParameters(next.searchText, profileModel->dataWidgetUiModel.sections, d_.text);
  emitState(std::move(next));
}

// Asks the service for the type at this moment and does not use connectionType_; no service or no
// type counts as a simulation, which never shows the writing status. That status also pauses the
// live readings, as they run only under showDeviceData.
void DeviceCubit::onWriteFlowStarted() {
  const auto type = d_.connectionTypeService ? d_.connectionTypeService->connectionType() : std::nullopt;
  if (type.value_or(ConnectionType::simulation) == ConnectionType::simulation) return;
  update([](DeviceState& st) { st.deviceStateStatus = DeviceStateStatus::writing; });
}

void DeviceCubit::onWriteSuccess(const DeviceConfiguration& configuration) {
  refreshUiModel(configuration, DeviceStateStatus::showDeviceParameters);
}

// Returns to the data panel, the one status in which live values are read.
void DeviceCubit::onWorkflowSuccess(const DeviceConfiguration& configuration) {
  refreshUiModel(configuration, DeviceStateStatus::showDeviceData);
}

void DeviceCubit::setIsWorkflowRunning(bool running) {
  update([&](DeviceState& st) { st.isWorkflowRunning = running; });
}

void DeviceCubit::onShowDeviceParameters() {
  update([](DeviceState& st) { st.deviceStateStatus = DeviceStateStatus::showDeviceParameters; });
}

void DeviceCubit::onShowUiModels() {
  // A generated profile opens on the parameters in create, and it comes back to them here.
  if (state().isUiProfileGenerated) return onShowDeviceParameters();
  update([](DeviceState& st) { st.deviceStateStatus = DeviceStateStatus::showDeviceData; });
}

// Raises the flag and drops it at once. The two emissions make a pulse, so the next call raises it
// anew instead of repeating a value that is already true.
void DeviceCubit::onShowDeviceParametersModal() {
  update([](DeviceState& st) {
    st.deviceStateStatus = DeviceStateStatus::showDeviceParameters;
    st.showDeviceParametersModal = true;
  });
  update([](DeviceState& st) { st.showDeviceParametersModal = false; });
}

void DeviceCubit::scrollToHealthWidget() {
  update([](DeviceState& st) { st.scrollToHealthWidget = true; });
  update([](DeviceState& st) { st.scrollToHealthWidget = false; });
}

// Sets the state directly as well as storing the value, so the view does not have to wait for the
// stream to bring it back.
void DeviceCubit::onShowAllKpisChanged(bool value) {
  if (d_.sources.storeShowAllKpis) d_.sources.storeShowAllKpis(value);
  update([&](DeviceState& st) { st.showAllKpis = value; });
}

DataForProfileUiModel DeviceCubit::dataForProfileUiModel() const {
  const auto& st = state();
  // These are the device's own values, without the pending edits.
  return {st.device, st.currentDeviceConfiguration, st.debugModeActive, st.areWorkflowsEnabledForDemoMode,
          st.unitSettings, st.user};
}

void DeviceCubit::close() {
  if (isClosed()) return;
  subscriptions_.cancelAll();
  if (d_.debugData) d_.debugData->updateDeviceInfo(std::nullopt);
  // The base class closes before the wait is completed: the resumed loop asks
  // shouldReadLiveValues, which must find the cubit closed, or another reading could begin.
  SafeCubit<DeviceState>::close();
  // The live-value loop ends now, not at its timer: a loop still waiting when the program ends
  // is never resumed, and its frame is lost.
  if (liveWait_ && !liveWait_->isCompleted()) liveWait_->complete();
}

// Properties shared by several parameters are kept as often as they occur: a key figure using A
// and an energy parameter using A and B give A, A, B.
std::vector<DeviceProperty> DeviceCubit::propertiesOfLiveValueWidgets(const UiProfile& profile) {
  std::vector<DeviceProperty> out;
  const auto add = [&out](const std::vector<DisplayParameter>& parameters) {
    for (const auto& p : parameters) out.insert(out.end(), p.inputDeviceProperties.begin(), p.inputDeviceProperties.end());
  };
  add(profile.dataWidget().kpiDatapoints);
  if (const auto* energy = profile.energyWidget()) add(energy->parameters());
  if (const auto* health = profile.healthWidget()) add(health->parameters());
  return out;
}

// ---- Live values ----

bool DeviceCubit::shouldReadLiveValues() const {
  // A false answer ends the live-value loop for good, since only subscribe starts it.
  // shouldSkipReadingLiveValues, in contrast, passes over a single turn.
  if (isClosed()) return false;
  const auto& metadata = state().device->metadata();
  if (!metadata || !metadata->isPowered()) return false;
  return connectionType_ != ConnectionType::simulation;
}

// Readings pause while another panel is shown, a write or workflow is running, or communication is
// not allowed. The loop goes on and asks again in its next turn.
bool DeviceCubit::shouldSkipReadingLiveValues() const {
  if (state().deviceStateStatus != DeviceStateStatus::showDeviceData || state().isWorkflowRunning) return true;
  return isCommunicationBlocked_;
}

// Only sets the flag and never clears it, as other errors say nothing about the gateway.
// readLiveValues clears it once it has a reopened connector.
void DeviceCubit::setIsUsbGatewayDisconnected(const std::optional<DeviceCommunicationError>& error) {
  if (error && (error->is<usb::ConnectionToUsbGatewayLostException>() || error->is<usb::UsbGatewayUnavailableException>()))
    isUsbGatewayDisconnected_ = true;
}

// Waits one period, reads, and starts over, so the period counts from the end of a cycle: with 8 s
// and a reading of 3 s, readings begin 11 s apart. The first one comes a full period after the
// view opens.
QCoro::Task<void> DeviceCubit::liveValueLoop(std::weak_ptr<DeviceCubit> weak) {
  std::chrono::milliseconds period;
  {
    auto self = weak.lock();
    if (!self) co_return;
    if (!self->shouldReadLiveValues()) {
      self->update([](DeviceState& st) { st.isLive = false; });
      co_return;
    }
    // Runs beside this loop, so the indicator can flash while this loop is waiting for a reading.
    fireAndForget(indicatorLoop(weak));
    period = self->d_.timings.period;
  }
  while (true) {
    Completer<void> wait;
    // The copy shares its state with wait, which lets close end the wait early. The timer may then
    // fire on a completed wait, hence the check in its callback.
    if (auto self = weak.lock()) self->liveWait_ = wait;
    QTimer::singleShot(period, Qt::PreciseTimer, currentThreadContext(), [wait]() mutable {
      if (!wait.isCompleted()) wait.complete();
    });
    co_await wait.future();
    {
      auto self = weak.lock();
      if (!self || !self->shouldReadLiveValues()) co_return;
    }
    try {
      co_await readLiveValues(weak);
    } catch (...) {
      // A failure never reaches the user from here; the next cycle reconnects.
      if (auto self = weak.lock()) {
        // An exception can leave either flag set, and the indicator would keep flashing. With
        // isLive false, the next cycle takes the reconnect path.
        self->isReadingLiveValues_ = self->isReconnecting_ = false;
        self->update([](DeviceState& st) { st.isLive = false; });
      }
    }
    auto self = weak.lock();
    if (!self || !self->shouldReadLiveValues()) co_return;
  }
}

// Flips the indicator at each turn while a reading or reconnect is under way; at 200 ms, on and
// off together take 400 ms. When idle it emits once to switch the indicator off and then stays
// silent.
QCoro::Task<void> DeviceCubit::indicatorLoop(std::weak_ptr<DeviceCubit> weak) {
  while (true) {
    std::chrono::milliseconds period;
    {
      auto self = weak.lock();
      if (!self || !self->shouldReadLiveValues()) co_return;
      if (self->isReadingLiveValues_ || self->isReconnecting_)
        self->update([](DeviceState& st) { st.isLiveIndicatorFlashing = !st.isLiveIndicatorFlashing; });
      else if (self->state().isLiveIndicatorFlashing)
        self->update([](DeviceState& st) { st.isLiveIndicatorFlashing = false; });
      period = self->d_.timings.indicator;
    }
    co_await delay(period);
  }
}

// One cycle: reconnect if the last one failed, then disconnect, connect, read and merge. The
// strong reference is dropped before each long wait, so the cubit can go away meanwhile, and each
// step that needs it locks it again.
QCoro::Task<void> DeviceCubit::readLiveValues(std::weak_ptr<DeviceCubit> weak) {
  std::shared_ptr<DeviceServices> services;
  std::chrono::milliseconds timeout;
  {
    auto self = weak.lock();
    if (!self || !self->shouldReadLiveValues() || self->shouldSkipReadingLiveValues()) co_return;
    if (self->d_.operationStatus) self->d_.operationStatus->status = OperationStatus::started;
    timeout = self->d_.timings.timeout;
  }

  // Reconnect after a failed cycle.
  if (auto self = weak.lock(); self && !self->state().isLive) {
    self->isReconnecting_ = true;
    if (self->connectionType_ == ConnectionType::usb && self->isUsbGatewayDisconnected_) {
      // The callback is copied before the strong reference is dropped, so the wait does not depend
      // on the cubit.
      auto reopen = self->d_.reopenUsbGateway;
      self.reset();
      std::shared_ptr<DeviceConnector> connector;
      if (reopen) {
        try {
          // A failed reopening counts the same as no connector: the flag stays set, this cycle
          // ends, and the next one tries again.
          connector = co_await reopen();
        } catch (...) {
        }
      }
      self = weak.lock();
      if (!self) co_return;
      if (connector) {
        self->isUsbGatewayDisconnected_ = false;
        self->d_.connector = connector;
        // The old services were made for the lost connector, so the new one needs services of its
        // own.
        if (self->d_.makeDeviceServices) self->services_ = self->d_.makeDeviceServices(connector);
      }
      if (self->isUsbGatewayDisconnected_) {
        self->isReconnecting_ = false;
        co_return;
      }
    }
    services = self->services_;
    self.reset();
    if (!services) co_return;
    auto connected = co_await connectWithTimeout(services, timeout);
    self = weak.lock();
    if (!self) co_return;
    self->isReconnecting_ = false;
    if (connected.isError()) {
      self->setIsUsbGatewayDisconnected(connected.errorResponse());
      co_return;
    }
    const auto device = *connected.successResponse();
    // A different device may be connected by now. Its values must not enter this view, so isLive
    // stays false and the next cycle tries again.
    if (!sameSerialNumber(device, self->state().device)) co_return;
    self->update([&](DeviceState& st) {
      st.device = device;
      st.isLive = device->metadata() && device->metadata()->isPowered();
    });
  }

  std::vector<DeviceProperty> properties;
  HalvexDevicePtr device;
  {
    auto self = weak.lock();
    // Asked again because the reconnect can take seconds, in which the user may have changed
    // panels or started a workflow.
    if (!self || !self->shouldReadLiveValues() || self->shouldSkipReadingLiveValues()) co_return;
    // Set before the disconnect and connect below, so that the connection listener does not
    // announce them to the user.
    self->isReadingLiveValues_ = true;
    services = self->services_;
    device = self->state().device;
    properties = propertiesOfLiveValueWidgets(device->uiProfile());
  }
  if (!services) co_return;
  // Each reading starts on a fresh connection, and the serial number is compared again before any
  // values are read.
  co_await services->disconnectFromDevice();
  auto connected = co_await connectWithTimeout(services, timeout);
  std::optional<Read> read;
  if (connected.isSuccess() && sameSerialNumber(*connected.successResponse(), device)) {
    try {
      // Connecting and reading have a time-out each, so the two together can take up to 20 s at
      // the default of 10000 ms.
      auto result = co_await withTimeout(readHolding(services, device, properties), timeout);
      if (result) {
        read = std::move(*result);
      } else {
        // The timed-out read still runs in the background, so the device is disconnected before
        // the cycle goes on with an error.
        co_await services->disconnectFromDevice();
        read = Read::error(timedOut());
      }
    } catch (...) {
      read = Read::error(DeviceCommunicationError::of(GeneralDeviceCommunicationException("Reading failed")));
    }
  }
  auto self = weak.lock();
  if (!self) co_return;
  self->isReadingLiveValues_ = false;
  // Nothing was read because connecting failed or another device answered.
  if (!read) {
    self->setIsUsbGatewayDisconnected(connected.errorResponse());
    self->update([](DeviceState& st) { st.isLive = false; });
    co_return;
  }
  if (read->isError()) {
    self->setIsUsbGatewayDisconnected(read->errorResponse());
    // The last values stay on screen and only isLive drops, which sends the next cycle through the
    // reconnect path.
    self->update([](DeviceState& st) { st.isLive = false; });
    co_return;
  }
  const auto& values = read->successResponse()->propertyToValue();
  const auto& st = self->state();
  auto current = st.currentDeviceConfiguration.updateProperties(values);
  // Pending edits stay what the user sees and what a write sends: the read values go below them,
  // and an edit the device now holds is no longer a change.
  std::optional<DeviceConfiguration> edited;
  // Say the device held A = 1 and B = 2, and the user edited A to 5. Reading A = 3 and B = 4 makes
  // those the current values, the edited ones A = 5 and B = 4, and A stays a change. Had the
  // device returned A = 5, the change set would be empty.
  ChangeSet changes;
  if (st.newDeviceConfiguration) {
    PropertyToValueMap notEdited;
    for (const auto& [property, value] : values)
      if (!st.deviceConfigurationChanges.contains(property)) notEdited.set(property, value);
    edited = st.newDeviceConfiguration->updateProperties(notEdited);
    for (const auto& [property, value] : st.deviceConfigurationChanges)
      if (current.getValue(property) != value) changes.set(property, value);
  }
  // One emission carries values, edits and changes, so they always fit together. All that was
  // derived from st is held in locals by now, as this replaces the state.
  self->update([&](DeviceState& next) {
    next.currentDeviceConfiguration = current;
    next.newDeviceConfiguration = edited;
    next.deviceConfigurationChanges = changes;
    next.isLive = true;
  });
  // Follows the update because updateUiModels compares its argument with the current configuration
  // in the state. With pending edits, the held model is built from the fresh values, so rows are
  // marked against what the device holds now.
  self->updateUiModels(edited ? *edited : current, edited ? self->buildProfileUiModel(current) : nullptr);
}

}  // namespace halvex::ui
