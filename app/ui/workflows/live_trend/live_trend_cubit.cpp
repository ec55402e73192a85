/*
 * Runs the live trend of a device: it connects, repeatedly writes the picked override and reads
 * the trend's properties, and adds graph points and CSV rows on each tick. Sampling and drawing
 * are separate: the loop updates the configuration in the state, and the ticker draws from
 * whatever stands there. A new connector leads through connecting and identity checks to a fresh
 * sampling loop, and failures end in an error or paused status. The coroutines coordinate through
 * shared progress flags, which they check again after waiting. Closing puts the override control
 * back to its initial option before the cubit finishes.
 */
#include "ui/workflows/live_trend/live_trend_cubit.h"

#include <cmath>
#include <utility>

#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "shared/async/tasks.h"
#include "shared/base/stack_trace.h"
#include "shared/ioc/service_provider.h"
#include "ui/error_log/error_log_handler.h"
#include "ui/workflows/frame/workflow_ids.h"

namespace halvex::ui::workflows {

namespace {
// Shared by all cubits: it is true while a closing one resets its override, and a new cubit's
// connectWith waits for it to fall.
bool overrideResetRunning = false;

// A given service wins over the locator's. A failed lookup becomes null instead of an exception,
// so the users of these services test for null.
template <typename T>
std::shared_ptr<T> orFromLocator(std::shared_ptr<T> given) {
  if (given) return given;
  try {
    return ioc::serviceLocator()->get<T>();
  } catch (...) {
    return nullptr;
  }
}

LiveTrendWorkflowUiModel emptyModel() { return {}; }

DeviceCommunicationError generalFailure() {
  return DeviceCommunicationError::of(GeneralDeviceCommunicationException());
}

// The override control's option that the control names as its initial one; none when not listed.
std::optional<int> initialOptionOf(const ControlConfigurationUiModel& control) {
  // The first option that matches wholly or by its English text wins. With the options Off and On
  // and the initial value On, the result is 1, the index that propertyChanged takes as a number.
  const auto& options = control.parameter.options;
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i] == control.parameterInitialValue || options[i].en == control.parameterInitialValue.en)
      return static_cast<int>(i);
  return std::nullopt;
}

// Decides at closing whether a reset write is needed: true means the control already stands at its
// initial option. A value that is not a translated string is compared through its text form with
// the English text.
bool showsInitialOption(const ControlConfigurationUiModel& control) {
  if (const auto* shown = std::get_if<TranslatedString>(&control.parameter.value))
    return *shown == control.parameterInitialValue || shown->en == control.parameterInitialValue.en;
  return textForm(control.parameter.value) == control.parameterInitialValue.en;
}
}  // namespace

// An index out of range gives an empty group rather than an error: with two groups, index 2 does.
// Its lack of datapoints then makes trendProperties empty, so nothing is read.
PredefinedDatapointGroupUiModel LiveTrendState::selectedDataSetUiModel() const {
  const auto& groups = uiModel.predefinedDatapointGroups;
  if (selectedDataSetIndex < 0 || selectedDataSetIndex >= static_cast<int>(groups.size())) return {};
  return groups[static_cast<std::size_t>(selectedDataSetIndex)];
}

// The model being replaced becomes initialUiModel, on each call and not just the first. onTick
// adds no samples until it is set. The collected CSV rows survive only while the trend is ongoing.
LiveTrendState LiveTrendState::copyWithNewDeviceConfiguration(DeviceConfiguration configuration,
                                                              LiveTrendWorkflowUiModel model) const {
  auto next = *this;
  next.deviceConfiguration = std::move(configuration);
  next.initialUiModel = uiModel;
  next.uiModel = std::move(model);
  if (status != LiveTrendStatus::ongoing) {
    next.csvDataMap.clear();
    next.isCancelling = false;
  }
  return next;
}

bool LiveTrendState::showCloseButton() const {
  switch (status) {
    case LiveTrendStatus::error:
    case LiveTrendStatus::paused:
      return true;
    case LiveTrendStatus::ongoing:
      return !graphs.empty();
    default:
      return false;
  }
}

bool LiveTrendCubit::isOverrideResetRunning() { return overrideResetRunning; }

// Has to hand out a shared_ptr, because close() calls shared_from_this() to keep the cubit alive
// during the reset.
std::shared_ptr<LiveTrendCubit> LiveTrendCubit::create(LiveTrendDependencies dependencies) {
  auto cubit = std::make_shared<LiveTrendCubit>(std::move(dependencies));
  cubit->start();
  return cubit;
}

// The base reads the dependencies before they are moved into d_, and events_ reads d_, so d_ must
// stay declared before events_.
LiveTrendCubit::LiveTrendCubit(LiveTrendDependencies dependencies)
    : SafeCubit(LiveTrendState(dependencies.connectionType, dependencies.deviceView->deviceConfiguration())),
      d_(std::move(dependencies)),
      events_(WorkflowEvents::forDeviceView(workflow_id::liveTrend, *d_.deviceView, d_.logSearch)) {
  d_.communicationState = orFromLocator(d_.communicationState);
  d_.connectionTypeService = orFromLocator(d_.connectionTypeService);
  d_.connectionStateListener = orFromLocator(d_.connectionStateListener);
  d_.operationStatus = orFromLocator(d_.operationStatus);
  if (!d_.showLogOnErrors) d_.showLogOnErrors = showLogOnErrorsFromLocator();
  // The order of preference is the given rounder, the device view's, then a default one; from here
  // on it is not null.
  if (!d_.rounder) d_.rounder = d_.deviceView->uiModelInputs().rounder;
  if (!d_.rounder) d_.rounder = std::make_shared<units::LocalizedNumberRounder>();
  if (!d_.ticker) d_.ticker = std::make_shared<LiveTrendTicker>(LiveTrendTicker::kDefaultInterval);
  services_ = d_.deviceView->deviceServices();
  device_ = d_.deviceView->device();
  startedAt_ = clockNow();
  // The base started with a state without a UI model, since uiModelFor needs d_, so the state is
  // published again with one.
  auto initial = state();
  initial.uiModel = uiModelFor(initial.deviceConfiguration);
  publish(std::move(initial));
}

// The listeners capture a bare this, which is why both close() and the destructor cancel the
// subscriptions. Only NFC connects by itself, and it does so last, when the listeners are in
// place; other connection types wait for onDeviceConnectorChanged.
void LiveTrendCubit::start() {
  d_.ticker->start();
  subscriptions_.add(d_.ticker->ticks().listen([this](const int& tick) { onTick(tick); }));
  if (d_.connectionTypeService)
    subscriptions_.add(d_.connectionTypeService->connectionTypeStream().listen([this](const ConnectionType& type) {
      auto next = withStatus(LiveTrendStatus::ready);
      next.connectionType = type;
      next.csvDataMap.clear();
      publish(std::move(next));
      if (type == ConnectionType::nfc) connectOverNfc();
    }));
  if (d_.communicationState)
    subscriptions_.add(d_.communicationState->communicationStateStream().listen([this](const CommunicationState& s) {
      // Blocking counts as an error over USB, while over NFC the block after completion only
      // pauses the trend. In both cases stopped_ ends the sampling loop at its next check, until a
      // connected event clears it.
      if (s == CommunicationState::blocked && state().connectionType == ConnectionType::usb) {
        stopped_ = true;
        errorPath(DeviceCommunicationError::of(usb::GeneralUsbDeviceCommunicationException("Communication blocked")));
      } else if (s == CommunicationState::blockedAfterCompletion && state().connectionType == ConnectionType::nfc) {
        stopped_ = true;
        fireAndForget(onScanningPaused());
      }
    }));
  if (d_.connectionStateListener)
    subscriptions_.add(d_.connectionStateListener->connectionStateStream().listen([this](const ConnectionState& s) {
      if (s == ConnectionState::connected) {
        // This time is the start from which the duration of a later lost-tag report is counted.
        connectedAt_ = clockNow();
        stopped_ = false;
        publish(withStatus(LiveTrendStatus::scanning));
      } else if (s == ConnectionState::connectionLost) {
        if (d_.logSearch) {
          const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(clockNow() - connectedAt_);
          const auto transfer = connector_ ? connector_->transferType() : HalvexDeviceTransferType::nfc;
          fireAndForget(d_.logSearch->submitFailedOperation(
              d_.deviceView->deviceConfiguration().correlationId(), device_->metadata(),
              std::make_exception_ptr(NfcTagLostException("Tag lost")), HalvexDeviceOperation::read, since, connectedAt_,
              currentStackTrace(), transfer, std::nullopt));
        }
        // The phone or tablet has left the tag: the export it waited for may start.
        if (wantsToShare_ && onMovedAway_) {
          // The callback is taken out before it runs, so a second loss of the tag cannot run it
          // again, and it may register a new one itself.
          auto run = std::exchange(onMovedAway_, nullptr);
          run();
        }
      }
    }));
  if (state().connectionType == ConnectionType::nfc) connectOverNfc();
}

void LiveTrendCubit::connectOverNfc() {
  // Looked up on first use rather than in the constructor, so a program without NFC need not
  // provide a connector.
  if (!d_.nfcConnector) d_.nfcConnector = orFromLocator(d_.nfcConnector);
  if (!d_.nfcConnector) return;
  // The reader's sheet speaks of reading: the override writes are a side matter.
  d_.nfcConnector->setWriteOperation(false);
  onDeviceConnectorChanged(d_.nfcConnector);
}

// Coroutines still waiting hold their own reference to alive_. They read it after each wait and
// must touch no member once it is false.
LiveTrendCubit::~LiveTrendCubit() {
  *alive_ = false;
  subscriptions_.cancelAll();
}

// States are to be sent through here, since calling emitState directly would leave the revision
// unchanged.
void LiveTrendCubit::publish(LiveTrendState next) {
  next.revision = state().revision + 1;
  emitState(std::move(next));
}

// Any status change clears the error and the cancelling mark, and leaving ongoing also clears the
// shown graphs. CSV rows stay unless the caller clears them.
LiveTrendState LiveTrendCubit::withStatus(LiveTrendStatus status) const {
  auto next = state();
  next.status = status;
  next.isCancelling = false;
  next.errorResponse.reset();
  if (status != LiveTrendStatus::ongoing) next.graphs.clear();
  return next;
}

LiveTrendWorkflowUiModel LiveTrendCubit::uiModelFor(const DeviceConfiguration& configuration) const {
  auto model = buildProfileUiModel(*d_.deviceView, configuration).liveTrendWorkflowUiModel;
  return model ? *model : emptyModel();
}

void LiveTrendCubit::onDeviceConnectorChanged(std::shared_ptr<DeviceConnector> connector) {
  fireAndForget(connectWith(std::move(connector)));
}

// Polls every 100 ms while another cubit resets its override, so the two do not use the device at
// the same time.
QCoro::Task<void> LiveTrendCubit::connectWith(std::shared_ptr<DeviceConnector> connector) {
  auto alive = alive_;
  while (overrideResetRunning) {
    co_await delay(std::chrono::milliseconds(100));
    if (!*alive) co_return;
  }
  // The alive flag must be tested first, because the other two checks read members of a cubit that
  // may be gone.
  if (!*alive || isClosed() || closing_) co_return;
  connector_ = connector;
  services_ = d_.makeDeviceServices ? d_.makeDeviceServices(connector)
                                    : std::make_shared<DeviceServices>(DeviceServices::withConnector(connector));
  co_await onConnectDevice();
}

QCoro::Task<void> LiveTrendCubit::onConnectDevice() {
  if (!services_ || isClosed()) co_return;
  auto alive = alive_;
  if (d_.operationStatus) d_.operationStatus->status = OperationStatus::started;
  const auto viewConfiguration = d_.deviceView->deviceConfiguration();
  auto ready = withStatus(LiveTrendStatus::ready);
  ready.deviceConfiguration = viewConfiguration;
  ready.uiModel = uiModelFor(viewConfiguration);
  publish(std::move(ready));
  // The local copy keeps these services alive across the waits, even if a new connector replaces
  // services_ meanwhile.
  auto services = services_;
  co_await services->disconnectFromDevice();
  if (!*alive) co_return;
  auto connected = co_await services->connectToDevice(viewConfiguration.correlationId(), std::string(workflow_id::liveTrend));
  // A pause that came in while connecting stands: the result, good or bad, is then ignored.
  if (!*alive || state().status == LiveTrendStatus::paused) co_return;
  // A success without a device counts as a failure too, and the general error stands in when no
  // other is given.
  if (connected.isError() || !connected.successResponse() || !*connected.successResponse()) {
    errorPath(connected.errorResponse() ? *connected.errorResponse() : generalFailure());
    co_return;
  }
  const auto device = *connected.successResponse();
  // The device found must match the one in the device view by serial number and power state.
  // device_ is replaced only after both checks, so a wrong device is not sampled.
  const auto expected = d_.deviceView->device()->metadata();
  if (!(device->metadata()->serialNumber() == expected->serialNumber())) {
    errorPath(DeviceCommunicationError::of(DeviceWrongSerialNumberException(expected->serialNumber().toString())));
    co_return;
  }
  if (device->metadata()->isPowered() != expected->isPowered()) {
    errorPath(DeviceCommunicationError::of(DeviceWrongPowerStateException()));
    co_return;
  }
  device_ = device;
  auto ongoing = state();
  ongoing.status = LiveTrendStatus::ongoing;
  // Going to ready cleared the shown graphs; this copy brings the curves back after an
  // interruption.
  ongoing.graphs = lastGraphs_;
  ongoing.isAddingToGraphs = true;
  ongoing.isCancelling = false;
  ongoing.errorResponse.reset();
  publish(std::move(ongoing));
  // Failures of an earlier connection do not count towards the limits of this one.
  readFailures_ = writeFailures_ = 0;
  fireAndForget(samplingLoop());
}

QCoro::Task<void> LiveTrendCubit::samplingLoop() {
  auto alive = alive_;
  // Each start takes a new generation, which retires an older loop still waiting: loop 3 ends at
  // its next check once a reconnect has started loop 4. close() raises the number for the same
  // effect.
  const int generation = ++loopGeneration_;
  const auto running = [&] {
    return *alive && generation == loopGeneration_ && state().status == LiveTrendStatus::ongoing && !stopped_;
  };
  while (running()) {
    // When adding is paused or an override is being applied, the loop neither writes nor reads but
    // stays ready to resume.
    if (state().isAddingToGraphs && !overrideInProgress_) {
      co_await writeOverride();
      if (!*alive || stopped_) co_return;
      // The conditions are tested again because the user may have paused or picked another
      // override during the write. A write that ended in an error shows here as a status other
      // than ongoing.
      if (running() && state().isAddingToGraphs && !overrideInProgress_) co_await read(true, false);
      if (!*alive) co_return;
    }
    // Without this wait an idle pass would never suspend, and the loop would hold the thread.
    co_await delay(std::chrono::milliseconds(1));
  }
}

QCoro::Task<bool> LiveTrendCubit::writeOverride() {
  if (overrideValues_.empty()) co_return true;
  // The pick's own write was reported; its repetitions before every read would only flood the
  // log search, so only their failures are.
  co_return co_await writeValues(overrideValues_, true);
}

// The result says whether to go on, not whether the write succeeded: a tolerated failure also
// returns true. Only consecutive failures count, since a success resets the counter. A lost USB
// connection ends the trend at the first failure.
QCoro::Task<bool> LiveTrendCubit::writeValues(PropertyToValueMap values, bool repetition) {
  auto alive = alive_;
  writeInProgress_ = true;
  auto services = services_;
  auto written = co_await services->writeConfiguration(state().deviceConfiguration.correlationId(), device_, std::move(values),
                                                       {}, std::string(workflow_id::liveTrend), repetition);
  if (!*alive) co_return false;
  writeInProgress_ = false;
  if (written.isSuccess()) {
    writeFailures_ = 0;
    co_return true;
  }
  ++writeFailures_;
  const auto& error = *written.errorResponse();
  if (writeFailures_ > kFailureLimit ||
      (error.is<usb::ConnectionToDeviceLostException>() && state().connectionType == ConnectionType::usb)) {
    errorPath(error);
    co_return false;
  }
  co_return true;
}

// While ongoing this follows the selected data set; in any other status it takes the first one,
// which matters for the read-back at closing.
std::vector<DeviceProperty> LiveTrendCubit::trendProperties() const {
  PredefinedDatapointGroupUiModel group;
  if (state().status == LiveTrendStatus::ongoing) {
    group = state().selectedDataSetUiModel();
  } else if (!state().uiModel.predefinedDatapointGroups.empty()) {
    group = state().uiModel.predefinedDatapointGroups.front();
  }
  std::vector<DeviceProperty> properties;
  const auto profile = device_->deviceProfile();
  // Properties unknown to the device's profile are skipped, and one shared by several datapoints
  // is listed once, in order of first appearance.
  for (const auto& datapoint : group.datapoints)
    for (const auto& property : datapoint.parameter.displayParameter.inputDeviceProperties)
      if (const auto known = profile->getDevicePropertyByName(property.name))
        if (std::find(properties.begin(), properties.end(), *known) == properties.end()) properties.push_back(*known);
  return properties;
}

// Gives nothing when there is no property to read or the cubit is gone, and throws a
// DeviceCommunicationError when the read fails, so callers have to catch it.
QCoro::Task<std::optional<DeviceConfiguration>> LiveTrendCubit::readOnce() {
  auto alive = alive_;
  const auto properties = trendProperties();
  if (properties.empty()) co_return std::nullopt;
  readInProgress_ = true;
  ReadOptions options;
  options.suppressLogSearchEvent = true;
  options.workflow = workflow_id::liveTrend;
  auto services = services_;
  auto read = co_await services->readConfiguration(device_, {}, properties, options);
  if (!*alive) co_return std::nullopt;
  readInProgress_ = false;
  if (read.isError() || !read.successResponse()) {
    const auto error = read.errorResponse() ? *read.errorResponse() : generalFailure();
    throw std::move(error);
  }
  co_return *read.successResponse();
}

// With countFailures false a failed read passes silently. emitDespiteOverride is for the read that
// belongs to an override, which must publish although overrideInProgress_ is still set.
QCoro::Task<void> LiveTrendCubit::read(bool countFailures, bool emitDespiteOverride) {
  auto alive = alive_;
  if (trendProperties().empty()) co_return;
  std::optional<DeviceConfiguration> values;
  std::optional<DeviceCommunicationError> failure;
  try {
    values = co_await readOnce();
  } catch (const DeviceCommunicationError& error) {
    failure = error;
  }
  if (!*alive) co_return;
  if (failure) {
    if (!countFailures) co_return;
    ++readFailures_;
    if (readFailures_ > kFailureLimit ||
        (failure->is<usb::ConnectionToDeviceLostException>() && state().connectionType == ConnectionType::usb))
      errorPath(*failure);
    co_return;
  }
  if (!values) co_return;
  readFailures_ = 0;
  // A loop read that was under way when an override was picked is dropped, as its values may
  // predate the override's write and would undo the pick on screen.
  if (!overrideInProgress_ || emitDespiteOverride)
    emitNewConfiguration(state().deviceConfiguration.updateProperties(values->propertyToValue()), true);
}

void LiveTrendCubit::emitNewConfiguration(const DeviceConfiguration& configuration, bool fromSamplingLoop) {
  auto model = uiModelFor(configuration);
  // If the first model comes from an override rather than from sampling, the time axis restarts at
  // that moment. Publishing below then sets initialUiModel, so this happens once.
  if (!state().initialUiModel && !fromSamplingLoop) d_.ticker->resetCounter();
  publish(state().copyWithNewDeviceConfiguration(configuration, std::move(model)));
}

// Unavailable communication and a cancel by the user count as a pause and open no log. Either
// outcome leaves ongoing, which also ends the sampling loop.
void LiveTrendCubit::errorPath(std::optional<DeviceCommunicationError> failure) {
  const auto error = failure ? *failure : generalFailure();
  if (error.is<nfc::CommunicationUnavailableException>() || error.is<usb::UserCanceledCommunicationException>()) {
    publish(withStatus(LiveTrendStatus::paused));
    return;
  }
  if (d_.showLogOnErrors) d_.showLogOnErrors();
  auto next = withStatus(LiveTrendStatus::error);
  next.errorResponse = error;
  publish(std::move(next));
}

void LiveTrendCubit::onTick(int tick) {
  const auto& s = state();
  if (s.status != LiveTrendStatus::ongoing || !s.initialUiModel || !s.isAddingToGraphs) return;
  // The position is the interval times the tick number: an interval of 2 at tick 3 gives 6.
  addSample(static_cast<double>(d_.ticker->interval().count()) * tick);
}

// Draws the values standing in the state without reading the device, so when reads are slower than
// ticks the same value is plotted again.
void LiveTrendCubit::addSample(double x) {
  const auto& s = state();
  const auto group = s.selectedDataSetUiModel();
  auto graphs = GetLiveTrendGraphsUseCase(x, s.graphs, group, d_.deviceView->uiModelInputs().unitSettings, d_.rounder).execute();
  auto rows = GetLiveTrendCsvDataUseCase(device_->metadata(), group.datapoints, s.csvDataMap,
                                         d_.deviceView->uiModelInputs().unitSettings, d_.rounder, d_.csvLocale)
                  .execute();
  auto next = s;
  next.graphs = graphs;
  next.csvDataMap = std::move(rows);
  publish(std::move(next));
  lastGraphUpdateAt_ = clockNow();
  // Kept outside the state, where a status change would clear it, for reconnecting and for placing
  // the sample after an override.
  lastGraphs_ = std::move(graphs);
}

void LiveTrendCubit::onConnecting() {
  auto next = withStatus(LiveTrendStatus::ready);
  next.csvDataMap.clear();
  publish(std::move(next));
}

void LiveTrendCubit::onGatewayLost() {
  errorPath(DeviceCommunicationError::of(BleGatewayDisconnectedException(std::nullopt)));
}

// Passing false also drops an export still waiting for the device to be moved away.
void LiveTrendCubit::setWantsToShare(bool wants, std::function<void()> onMovedAway) {
  wantsToShare_ = wants;
  onMovedAway_ = wants ? std::move(onMovedAway) : nullptr;
}

QCoro::Task<void> LiveTrendCubit::onScanningPaused() {
  auto alive = alive_;
  if (d_.operationStatus) d_.operationStatus->status = OperationStatus::cancelled;
  if (state().connectionType == ConnectionType::nfc && services_) {
    auto services = services_;
    co_await services->disconnectFromDevice();
    if (!*alive) co_return;
  }
  // Two states follow each other: the first shows the cancelling mark, the second is paused and
  // clears it again.
  auto cancelling = withStatus(state().status == LiveTrendStatus::scanning ? LiveTrendStatus::scanning : LiveTrendStatus::ready);
  cancelling.isCancelling = true;
  publish(std::move(cancelling));
  publish(withStatus(LiveTrendStatus::paused));
}

QCoro::Task<void> LiveTrendCubit::onDisconnectDevice() {
  if (!services_) co_return;
  auto services = services_;
  co_await services->disconnectFromDevice();
}

// Curves of the previous set do not fit the new one, so they are cleared and the time axis starts
// again. The index is stored unchecked, since selectedDataSetUiModel copes with one out of range.
void LiveTrendCubit::onDataSetSelected(int index) {
  if (state().status != LiveTrendStatus::ongoing) return;
  auto next = state();
  next.selectedDataSetIndex = index;
  next.graphs.clear();
  publish(std::move(next));
  d_.ticker->resetCounter();
}

// Switching this off halts the loop's reads and writes as well as the drawing.
void LiveTrendCubit::updateIsAddingToGraphs(bool adding) {
  if (state().status != LiveTrendStatus::ongoing || state().isAddingToGraphs == adding) return;
  auto next = state();
  next.isAddingToGraphs = adding;
  publish(std::move(next));
}

QCoro::Task<void> LiveTrendCubit::onOverrideControlSelected(DisplayParameter parameter, int option) {
  auto alive = alive_;
  const auto changes = d_.deviceView->propertyChanged(state().deviceConfiguration, parameter, static_cast<double>(option));
  if (!changes || changes->empty()) co_return;
  // The pick is shown at once, before the device has confirmed it.
  emitNewConfiguration(state().deviceConfiguration.updateProperties(*changes), false);
  // Raised before the wait so that the loop starts nothing new; what is already under way ends
  // first, and the override's write does not overlap it.
  overrideInProgress_ = true;
  while (readInProgress_ || writeInProgress_) {
    co_await delay(std::chrono::milliseconds(100));
    if (!*alive) co_return;
  }
  const bool goOn = co_await writeValues(*changes);
  if (!*alive) co_return;
  // Kept whatever the write's outcome, so the loop repeats it before each read, also after a
  // reconnect.
  overrideValues_ = *changes;
  if (goOn && state().status == LiveTrendStatus::ongoing && state().isAddingToGraphs) {
    co_await read(true, true);
    if (!*alive) co_return;
    if (state().status == LiveTrendStatus::ongoing && !lastGraphs_.empty() && !lastGraphs_.back().points.empty()) {
      // Adds a point at the last position plus the whole seconds since then, but at least 1 so
      // that it does not fall on the last point. From 12, a pick after 3.4 s gives 15 and one
      // after 0.4 s gives 13.
      const auto lastX = static_cast<long long>(lastGraphs_.back().points.back().x);
      auto seconds = std::chrono::duration_cast<std::chrono::seconds>(clockNow() - lastGraphUpdateAt_).count();
      if (seconds == 0) seconds = 1;
      addSample(static_cast<double>(lastX + seconds));
    }
  }
  overrideInProgress_ = false;
}

// Returns an empty text unless the trend is ongoing and has collected rows, so an export has to be
// taken before the status changes.
std::string LiveTrendCubit::getCsvData(const l10n::AppLocalizations& texts) const {
  const auto& s = state();
  if (s.status != LiveTrendStatus::ongoing || s.csvDataMap.empty()) return {};
  return GetLiveTrendCsvDataUseCase(device_->metadata(), {}, s.csvDataMap, d_.deviceView->uiModelInputs().unitSettings,
                                    d_.rounder, d_.csvLocale)
      .getCsvDataRows(texts);
}

void LiveTrendCubit::onShared() {
  if (!d_.logSearch) return;
  fireAndForget(d_.logSearch->submitLiveTrendShared(d_.deviceView->deviceConfiguration().correlationId(), device_->metadata()));
}

// Returns before the work is done: the reset continues in the background, and closed() is what to
// await. closing_ turns away a second call during that time. Cancelling the subscriptions keeps a
// late connected event from clearing stopped_.
void LiveTrendCubit::close() {
  if (isClosed() || closing_) return;
  closing_ = true;
  stopped_ = true;
  ++loopGeneration_;
  d_.ticker->dispose();
  events_.completed(std::nullopt, std::chrono::duration_cast<std::chrono::milliseconds>(clockNow() - startedAt_));
  subscriptions_.cancelAll();
  fireAndForget(resetOverrideAndFinish(shared_from_this()));
}

QCoro::Task<void> LiveTrendCubit::closed() { co_await finished_.future(); }

// Holding self keeps the cubit alive to the end, so the alive flag needs no check here.
QCoro::Task<void> LiveTrendCubit::resetOverrideAndFinish(std::shared_ptr<LiveTrendCubit> self) {
  // A read or write still under way ends first: the reset never overlaps it.
  while (self->readInProgress_ || self->writeInProgress_) co_await delay(std::chrono::milliseconds(100));
  if (self->services_) {
    overrideResetRunning = true;
    // What the device holds now, as the trend last read it: the device view may not have followed.
    const auto viewConfiguration = self->state().deviceConfiguration;
    const auto deviceModel = self->uiModelFor(viewConfiguration);
    // An empty success means there was nothing to reset and skips both branches below. An initial
    // option that cannot be found, or that yields no changes, becomes an error.
    std::optional<Result<PropertyToValueMap, DeviceCommunicationError>> result;
    if (!deviceModel.controlConfiguration || showsInitialOption(*deviceModel.controlConfiguration)) {
      result = Result<PropertyToValueMap, DeviceCommunicationError>::success(PropertyToValueMap{});
    } else {
      const auto& control = *deviceModel.controlConfiguration;
      const auto option = initialOptionOf(control);
      const auto changes = option ? self->d_.deviceView->propertyChanged(viewConfiguration, control.parameter.displayParameter,
                                                                         static_cast<double>(*option))
                                  : std::nullopt;
      if (!changes || changes->empty()) {
        result = Result<PropertyToValueMap, DeviceCommunicationError>::error(generalFailure());
      } else {
        auto services = self->services_;
        // The trend's last write: the connection ends its exchange after it (a read follows).
        std::vector<OnAfterCommunicationBehaviorPtr> behaviors;
        if (services->connector()) behaviors.push_back(std::make_shared<DisconnectAfterWriteBehavior>(services->connector(), true));
        result = co_await services->writeConfiguration(viewConfiguration.correlationId(), self->device_, *changes,
                                                       std::move(behaviors), std::string(workflow_id::liveTrend));
      }
    }
    if (result->isError()) {
      self->errorPath(*result->errorResponse());
    } else if (result->successResponse() && !result->successResponse()->empty()) {
      const auto written = *result->successResponse();
      std::optional<DeviceConfiguration> readBack;
      std::optional<DeviceCommunicationError> failure;
      try {
        readBack = co_await self->readOnce();
      } catch (const DeviceCommunicationError& error) {
        failure = error;
      }
      if (failure) {
        self->errorPath(*failure);
      } else {
        auto values = readBack ? readBack->propertyToValue() : PropertyToValueMap{};
        // The written values go over the read ones: the read covers only the trend's properties,
        // so the control's own may be missing from it.
        for (const auto& [property, value] : written) values.set(property, value);
        const auto configuration = self->state().deviceConfiguration.updateProperties(values);
        self->emitNewConfiguration(configuration, false);
        // The device view takes over the configuration only after both the write and the read-back
        // have gone through without an error.
        self->d_.deviceView->onWorkflowSuccess(configuration);
      }
    }
    // Each path above has to reach this line; an early return would leave the next cubit waiting
    // in connectWith.
    overrideResetRunning = false;
  }
  if (self->d_.operationStatus) self->d_.operationStatus->status = OperationStatus::cancelled;
  // The base is named because this class's own close() would return at once with closing_ set.
  // Completing finished_ comes last, so whoever awaits closed() finds the reset done.
  self->SafeCubit::close();
  self->finished_.complete();
}

}  // namespace halvex::ui::workflows
