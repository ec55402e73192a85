/*
 * Runs the airflow calibration of a connected device: a cubit holds the connection and the
 * measuring, and a modal draws its states. A connector from the USB flow goes to onConnected,
 * which opens the device, emits the settings state and starts a loop that reads flow and pressure.
 * onCalibrate pauses that loop, measures, computes one pressure value and writes it through
 * onPropertyChanged, the same path as a user's edit. Reads and writes take turns through the
 * reading_ and writing_ flags. Every state reaches the modal's render, which rebuilds the frame
 * only when needed and lets fill replace the content.
 */
#include "ui/workflows/vav_calibration_action/vav_calibration_action.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "application/javascript/javascript_executor.h"
#include "device_communication/connectivity/usb/angle_correction/angle_correction_services.h"
#include "device_communication/device/device_metadata_kinds.h"
#include "domain/manufacturing_tool/vav_calibration.h"
#include "halvex_ui_library/buttons/primary_button.h"
#include "halvex_ui_library/helpers/layout_utils.h"
#include "shared/async/tasks.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"
#include "ui/common/lifecycle_animation.h"
#include "ui/device_view/parameter_list.h"
#include "ui/manufacturing_tool/manufacturing_widgets.h"
#include "ui/usb/usb_flow_pages.h"
#include "ui/workflows/frame/workflow_events.h"

namespace halvex::ui::workflows {

using Kind = VavCalibrationActionState::Kind;
// Goes along with the connection, the reads, the writes and the log events, so all of them carry
// the same workflow id.
constexpr const char* kWorkflowId = "VAV_CALIBRATION";

namespace {
DeviceCommunicationError generalError() { return DeviceCommunicationError::of(GeneralDeviceCommunicationException()); }

// The handler and the builders are captured by value, so the returned function stays usable after
// the caller's look and discovery objects are gone.
VavCalibrationActionModal::ConnectionFlow usbConnectionFlow(std::shared_ptr<usb::UsbDeviceConnectorHandler> handler,
                                                            ui::UsbDiscoveryBuilders discovery) {
  return [handler, discovery](ui::UsbFlowOptions options) -> QWidget* {
    return new ui::UsbFlow(handler, discovery, std::move(options));
  };
}

// The application's services; none in a program without them.
std::shared_ptr<ioc::ServiceProvider> locatorOrNone() {
  try {
    return ioc::serviceLocator();
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::shared_ptr<cloud::LogSearchEventsService> locatorLogSearch() {
  auto locator = locatorOrNone();
  return locator ? optionalManufacturingService<cloud::LogSearchEventsService>(*locator) : nullptr;
}
}  // namespace

// Configurations are compared by their property values, but the profile model by pointer: two
// models with equal content in separate objects make the connections unequal.
bool VavCalibrationConnection::operator==(const VavCalibrationConnection& o) const {
  return connector == o.connector && device == o.device && services == o.services &&
         configuration.propertyToValue() == o.configuration.propertyToValue() && profileUiModel == o.profileUiModel;
}

bool VavCalibrationActionState::operator==(const VavCalibrationActionState& o) const {
  return kind == o.kind && connection == o.connection && sameError(error, o.error) && failedIn == o.failedIn &&
         sample == o.sample;
}

// Without a locator the result is empty. Services left null are tolerated: the cubit checks the
// tracker and the communication state before use, and looks for the log service again when a
// calibration fails.
VavCalibrationActionCubit::Services VavCalibrationActionCubit::Services::fromLocator() {
  auto locator = locatorOrNone();
  Services s;
  if (!locator) return s;
  s.communicationState = optionalManufacturingService<CommunicationStateRepository>(*locator);
  s.tracker = optionalManufacturingService<OperationStatusTracker>(*locator);
  s.characteristics = optionalManufacturingService<usb::CharacteristicRepository>(*locator);
  s.logSearch = locatorLogSearch();
  return s;
}

// Fills in the two functions the class calls without a check, makeDeviceServices and
// propertyChanged, when the caller gave none. The subscription comes last, so onCommunication
// finds the members above already set.
VavCalibrationActionCubit::VavCalibrationActionCubit(std::shared_ptr<DeviceViewAccess> access, Services services)
    : SafeCubit(VavCalibrationActionState{}), access_(std::move(access)), s_(std::move(services)),
      logger_(logging::LoggerFactoryInstance::getLoggerByName("VavCalibrationActionCubit")) {
  if (!s_.makeDeviceServices)
    s_.makeDeviceServices = [](std::shared_ptr<DeviceConnector> c) { return DeviceServices::withConnector(std::move(c)); };
  if (!s_.propertyChanged) {
    auto executor = access_->javaScriptExecutor();
    s_.propertyChanged = ruleBasedPropertyChange(executor ? executor : std::make_shared<JavaScriptExecutor>());
  }
  if (s_.communicationState)
    communication_ = s_.communicationState->communicationStateStream().listen(
        [this](CommunicationState c) { onCommunication(c); });
}

// Running coroutines are not cancelled here. They go on until their next await returns, see
// isClosed() and leave, while the observation loop also stops on observe_.
void VavCalibrationActionCubit::close() {
  *alive_ = false;
  observe_ = false;
  communication_.cancel();
  SafeCubit::close();
}

// The access is asked for its inputs on each call, so a changed unit setting or debug mode shows
// up in the next model that is built.
DataForProfileUiModel VavCalibrationActionCubit::modelFor(HalvexDevicePtr device, DeviceConfiguration configuration) const {
  const auto inputs = access_->uiModelInputs();
  return DataForProfileUiModel{std::move(device), std::move(configuration), inputs.debugModeActive,
                               inputs.areWorkflowsEnabledForDemoMode, inputs.unitSettings, s_.user};
}

// Falls back to a fresh script executor when the access has none, so the builder gets one in
// either case.
std::shared_ptr<const ProfileUiModel> VavCalibrationActionCubit::profileFor(HalvexDevicePtr device,
                                                                             const DeviceConfiguration& configuration) const {
  auto executor = access_->javaScriptExecutor();
  return ui::buildProfileUiModel(modelFor(std::move(device), configuration), configuration,
                             executor ? executor : std::make_shared<JavaScriptExecutor>(), access_->uiModelInputs().rounder);
}

void VavCalibrationActionCubit::fail(const DeviceCommunicationError& error) {
  // A retry resumes what failed: an error keeps the state its first failure happened in.
  const Kind failedIn = state().kind == Kind::error ? state().failedIn : state().kind;
  // The error state carries no connection. That alone ends the observation loop at its next check
  // and makes a retry go through onConnected again.
  emitState(VavCalibrationActionState{Kind::error, std::nullopt, error, failedIn});
}

// Copies the current state and swaps only the configuration and the profile built from it, so kind
// and sample survive: a reading that arrives during sample 3 of a calibration leaves it ongoing at
// sample 3. Without a connection nothing happens.
void VavCalibrationActionCubit::updateWith(const DeviceConfiguration& configuration) {
  if (!state().isConnected()) return;
  VavCalibrationActionState next = state();
  next.connection->configuration = configuration;
  next.connection->profileUiModel = profileFor(next.connection->device, configuration);
  emitState(std::move(next));
}

// Polls busy until it turns false. The predicates capture the cubit, so after each delay the weak
// pointer is checked before busy runs again. A return does not prove that the cubit still exists,
// so callers must check that themselves before touching a member.
QCoro::Task<void> VavCalibrationActionCubit::waitWhile(std::function<bool()> busy) {
  std::weak_ptr<bool> alive = alive_;
  while (busy()) {
    co_await delay(s_.pollInterval);
    if (!alive.lock()) co_return;
  }
}

// Connects, shows the settings and starts observing. It serves both the first connection and every
// retry; a null connector or an existing connection makes it do nothing.
QCoro::Task<void> VavCalibrationActionCubit::onConnected(std::shared_ptr<usb::UsbDeviceConnector> connector) {
  if (isClosed() || state().isConnected() || !connector) co_return;
  std::weak_ptr<bool> alive = alive_;
  // Copied before the next emit, which replaces the state and with it the kind and failedIn that
  // decide about resuming.
  const VavCalibrationActionState before = state();
  emitState(VavCalibrationActionState{});
  if (s_.tracker) s_.tracker->status = OperationStatus::started;
  auto services = std::make_shared<DeviceServices>(s_.makeDeviceServices(connector));
  const DeviceConfiguration configuration = access_->deviceConfiguration();
  auto task = services->connectToDevice(configuration.correlationId(), std::string(kWorkflowId));
  auto connected = co_await std::move(task);
  if (!alive.lock() || isClosed()) co_return;
  // Only a calibration that broke off is resumed. An error with failedIn ongoing leads straight
  // back into onCalibrate after the reconnection, while one with failedIn connecting stops at the
  // settings.
  const bool resume = before.kind == Kind::error && before.failedIn == Kind::ongoing;
  if (!connected.isSuccess() || !*connected.successResponse()) {
    // A failed reconnection still remembers the interrupted calibration for the next retry.
    const Kind failedIn = before.kind == Kind::error ? before.failedIn : Kind::connecting;
    emitState(VavCalibrationActionState{Kind::error, std::nullopt, errorOf(connected), failedIn});
    co_return;
  }
  HalvexDevicePtr device = *connected.successResponse();
  auto profile = profileFor(device, configuration);
  // failedIn is consulted only when the kind is error, so connecting is just a filler here.
  emitState(VavCalibrationActionState{
      Kind::settings, VavCalibrationConnection{connector, device, services, configuration, std::move(profile)}, std::nullopt,
      Kind::connecting});
  startObserving();
  if (resume) {
    auto calibrate = onCalibrate(state());
    co_await std::move(calibrate);
  }
}

// Setting the flag is enough while an old loop still sits in its delay: it wakes, sees observe_
// true and carries on. A second loop is never started beside it, as two would read from the device
// at the same time.
void VavCalibrationActionCubit::startObserving() {
  observe_ = true;
  if (!loopRunning_) fireAndForget(observe());
}

// Reads flow and pressure again and again until observing is switched off, the connection is gone
// or the cubit closes. A failed read needs no handling here: fail has already dropped the
// connection, so the loop condition ends it.
QCoro::Task<void> VavCalibrationActionCubit::observe() {
  std::weak_ptr<bool> alive = alive_;
  loopRunning_ = true;
  if (s_.tracker) s_.tracker->status = OperationStatus::started;
  while (alive.lock() && !isClosed() && observe_ && state().isConnected()) {
    // A write is using the device, so look again after the short poll interval instead of reading
    // in between.
    if (writing_) {
      co_await delay(s_.pollInterval);
      continue;
    }
    // Set before the read starts, so writeChanges and onCalibrate wait for it to finish.
    reading_ = true;
    auto read = readFlowAndPressure();
    co_await std::move(read);
    if (!alive.lock()) co_return;
    reading_ = false;
    co_await delay(s_.observationInterval);
  }
  // Cleared on the way out so that startObserving can launch a new loop; a destroyed cubit must
  // not be written to.
  if (alive.lock()) loopRunning_ = false;
}

// Reads only the flow and pressure properties and merges them into the shown configuration. An
// empty result means success. On a failed read the state has already become an error when the
// caller gets it.
QCoro::Task<std::optional<DeviceCommunicationError>> VavCalibrationActionCubit::readFlowAndPressure() {
  if (!state().isConnected() || !state().connection->profileUiModel ||
      !state().connection->profileUiModel->activeVavCalibrationUiModel)
    co_return generalError();
  std::weak_ptr<bool> alive = alive_;
  // A copy, since the state may be replaced during the await while the call still needs this
  // device and connector.
  const VavCalibrationConnection connection = *state().connection;
  std::vector<OnAfterCommunicationBehaviorPtr> behaviors{std::make_shared<DisconnectAfterReadBehavior>(connection.connector)};
  ReadOptions options;
  options.correlationId = connection.configuration.correlationId();
  options.workflow = kWorkflowId;
  auto task = connection.services->readConfiguration(connection.device, behaviors,
                                                     vavFlowAndPressureProperties(connection.uiModel()), options);
  auto read = co_await std::move(task);
  if (!alive.lock() || isClosed()) co_return generalError();
  if (!read.isSuccess()) {
    auto error = errorOf(read);
    fail(error);
    co_return error;
  }
  // Merges into the configuration as it is now, not into the copy from before the read, so a
  // change that came in meanwhile is kept.
  if (state().isConnected()) updateWith(state().connection->configuration.updateProperties(read.successResponse()->propertyToValue()));
  co_return std::nullopt;
}

// Writes the values once a running read is over. It does not update the shown configuration;
// onPropertyChanged does that after a success.
QCoro::Task<std::optional<DeviceCommunicationError>> VavCalibrationActionCubit::writeChanges(PropertyToValueMap changes) {
  std::weak_ptr<bool> alive = alive_;
  auto wait = waitWhile([this] { return reading_; });
  co_await std::move(wait);
  if (!alive.lock() || isClosed() || !state().isConnected()) co_return generalError();
  const VavCalibrationConnection connection = *state().connection;
  // No await lies between the end of the wait and this line, so the loop cannot slip in a read
  // before the flag is up.
  writing_ = true;
  std::vector<OnAfterCommunicationBehaviorPtr> behaviors{
      std::make_shared<DisconnectAfterWriteBehavior>(connection.connector, true)};
  auto task = connection.services->writeConfiguration(connection.configuration.correlationId(), connection.device,
                                                      std::move(changes), behaviors, std::string(kWorkflowId));
  auto written = co_await std::move(task);
  if (!alive.lock() || isClosed()) co_return generalError();
  writing_ = false;
  if (!written.isSuccess()) {
    auto error = errorOf(written);
    fail(error);
    co_return error;
  }
  co_return std::nullopt;
}

// Turns one edit into the full set of affected properties, writes them, then updates the state and
// the device view. The result holds the written values, or nothing when the edit called for no
// write.
QCoro::Task<VavPropertyResult> VavCalibrationActionCubit::onPropertyChanged(DisplayParameter parameter,
                                                                            std::variant<double, std::string> value,
                                                                            bool returnIfSameValue, bool valueIsInBaseUnit) {
  if (!state().isConnected()) co_return VavPropertyResult::error(generalError());
  std::weak_ptr<bool> alive = alive_;
  const auto connection = *state().connection;
  const auto model = modelFor(connection.device, connection.configuration);
  auto affected = s_.propertyChanged(PropertyChangeRequest{model, connection.configuration, parameter, std::move(value),
                                                           returnIfSameValue, valueIsInBaseUnit});
  // No affected properties means nothing to send: the call succeeds without talking to the device.
  if (!affected) co_return VavPropertyResult::success(std::nullopt);
  auto task = writeChanges(*affected);
  auto failed = co_await std::move(task);
  if (failed) co_return VavPropertyResult::error(*failed);
  if (!alive.lock() || isClosed() || !state().isConnected()) co_return VavPropertyResult::error(generalError());
  // Starts from the present state, because a read that writeChanges waited for may have brought
  // newer values than the copy taken above.
  const DeviceConfiguration updated = state().connection->configuration.updateProperties(*affected);
  updateWith(updated);
  access_->onWorkflowSuccess(updated);
  co_return VavPropertyResult::success(*affected);
}

// Writes the stop position like a user's edit, so the wait for reads, the state update and the
// error handling of onPropertyChanged apply here too. Without a position it reports an error and
// writes nothing.
QCoro::Task<std::optional<DeviceCommunicationError>> VavCalibrationActionCubit::stopMotor() {
  if (!state().isConnected()) co_return generalError();
  const auto& ui = state().connection->uiModel();
  const auto position = vavStopMotorPosition(ui);
  if (!position) co_return generalError();
  auto task = onPropertyChanged(ui.stopMotorParameter.displayParameter, *position);
  auto result = co_await std::move(task);
  if (result.isSuccess()) co_return std::nullopt;
  co_return errorOf(result);
}

// Measures, computes the pressure at nominal flow and writes it. The state passed in supplies the
// settings for the whole run; they are not taken anew from later observations.
QCoro::Task<void> VavCalibrationActionCubit::onCalibrate(VavCalibrationActionState shown) {
  if (isClosed() || !shown.isConnected()) co_return;
  std::weak_ptr<bool> alive = alive_;
  // The pause state has no connection, so its retry connects again. As its kind is not error, that
  // retry ends in the settings and the user has to press start once more.
  if (blockedAfterCompletion_) {
    logger_->info("Skipped calibration since communication is blocked");
    emitState(VavCalibrationActionState{Kind::pause, std::nullopt, std::nullopt, Kind::connecting});
    co_return;
  }
  // Lets a read or write in progress finish first. Only then is the loop switched off, leaving the
  // device to the reads and writes of the measurement.
  auto idle = waitWhile([this] { return reading_ || writing_; });
  co_await std::move(idle);
  if (!alive.lock() || isClosed()) co_return;
  const VavCalibrationConnection started = *shown.connection;
  emitState(VavCalibrationActionState{Kind::ongoing, started, std::nullopt, Kind::connecting});
  observe_ = false;
  const ActiveVavCalibrationUiModel ui = started.uiModel();
  // Two clocks: the system clock gives the point in time for the log, the steady one a duration
  // that a change of the system time cannot distort.
  const auto startedAt = std::chrono::system_clock::now();
  const auto stopwatch = std::chrono::steady_clock::now();
  if (s_.tracker) s_.tracker->status = OperationStatus::started;

  VavMeasurementSteps steps;
  // Each motor stop raises the sample number that the detail view shows. If an error has already
  // replaced the ongoing state, the count is left alone.
  steps.stopMotor = [this] {
    if (state().kind == Kind::ongoing) {
      VavCalibrationActionState next = state();
      ++next.sample;
      emitState(std::move(next));
    }
    return stopMotor();
  };
  steps.read = [this] { return readFlowAndPressure(); };
  // An empty value covers both a lost connection and a pressure that is too low, so neither is
  // passed on as a measured number.
  steps.pressure = [this]() -> std::optional<double> {
    if (!state().isConnected() || state().connection->isPressureTooLow()) return std::nullopt;
    return vavValueOf(state().connection->uiModel().actualPressureParameter);
  };
  // The weak pointer is tested first, because isClosed() may not be called on a destroyed cubit.
  steps.gone = [this, alive] { return !alive.lock() || isClosed(); };
  steps.characteristics = s_.characteristics;
  steps.connector = started.connector;
  auto measure = measureVav(ui, std::move(steps));
  auto measured = co_await std::move(measure);
  if (measured.end == VavMeasurements::End::gone || !alive.lock() || isClosed()) co_return;
  std::optional<DeviceCommunicationError> failure = measured.failure;
  if (measured.end == VavMeasurements::End::pressureTooLow) failure = DeviceCommunicationError::of(PressureTooLowException());
  std::optional<int64_t> dpAtVnom;
  if (!failure) {
    dpAtVnom = manufacturing::CalculateDpAtVnomUseCase(measured.samples, vavValueOf(ui.volumeNominalParameter),
                                                       vavValueOf(ui.volumeReferenceParameter), measured.characteristic)
                   .execute();
    // Nothing but a number is written: no samples or a gain of 0 refuse the calibration.
    if (!dpAtVnom)
      failure = DeviceCommunicationError::of(
          GeneralDeviceCommunicationException("No differential pressure at nominal flow could be computed"));
  }
  if (failure) {
    submitFailedVavCalibration(s_.logSearch ? s_.logSearch : locatorLogSearch(), started.configuration.correlationId(),
                               started.device->metadata(), *failure, startedAt, stopwatch);
    // A failed read has already turned ongoing into an error with failedIn ongoing. This second
    // call then keeps ongoing, so the next successful connection starts the calibration again.
    fail(*failure);
    observe_ = true;
    co_return;
  }
  // Computed in the base unit, so the value must be passed as such and not be converted from the
  // user's unit.
  auto write = onPropertyChanged(ui.deltaPressureAtVolumeNominalParameter.displayParameter, static_cast<double>(*dpAtVnom),
                                 true, true);
  auto written = co_await std::move(write);
  if (!alive.lock() || isClosed()) co_return;
  if (!written.isSuccess() || !state().isConnected()) {
    fail(errorOf(written));
    co_return;
  }
  WorkflowEvents::forDeviceView(kWorkflowId, *access_, s_.logSearch).completed();
  VavCalibrationConnection finished = *state().connection;
  // Builds on the configuration from the start, so the finished page shows the settings as they
  // were plus the new result, without the readings and motor positions of the measurement. When
  // nothing had to be written the value is empty and the settings stay unchanged.
  finished.configuration = started.configuration.updateProperties(written.successResponse()->value_or(PropertyToValueMap{}));
  finished.profileUiModel = profileFor(finished.device, finished.configuration);
  emitState(VavCalibrationActionState{Kind::finished, std::move(finished), std::nullopt, Kind::connecting});
}

// blocked stops the observation, and blockedAfterCompletion only makes the next onCalibrate pause.
// allowed lifts that and restarts observing if it was off; without a connection the new loop ends
// at its first check.
void VavCalibrationActionCubit::onCommunication(CommunicationState communication) {
  if (isClosed()) return;
  switch (communication) {
    case CommunicationState::blocked:
      if (s_.tracker) s_.tracker->status = OperationStatus::cancelled;
      observe_ = false;
      break;
    case CommunicationState::blockedAfterCompletion: blockedAfterCompletion_ = true; break;
    case CommunicationState::allowed:
      blockedAfterCompletion_ = false;
      if (!observe_) startObserving();
      break;
  }
}

void VavCalibrationActionCubit::onClose() {
  if (state().kind == Kind::finished) return;
  DeviceMetadataPtr metadata =
      state().isConnected() ? state().connection->device->metadata() : std::make_shared<NoDeviceMetadata>();
  WorkflowEvents(kWorkflowId, access_->deviceConfiguration().correlationId(), std::move(metadata), s_.logSearch)
      .cancelled(state().kind == Kind::error ? "WRITE_ERROR" : "DETAIL_SCREEN");
}

// The base class is built from look.theme before look is moved into the member. The current state
// is drawn once by hand, and later ones arrive through the subscription.
VavCalibrationActionModal::VavCalibrationActionModal(ui::ManufacturingRunnerLook look,
                                                     std::shared_ptr<VavCalibrationActionCubit> cubit,
                                                     std::function<void()> close, ConnectionFlow connectionFlow,
                                                     QWidget* parent)
    : ManufacturingStepFrame(look.theme, parent), look_(std::move(look)), cubit_(std::move(cubit)), close_(std::move(close)),
      connectionFlow_(std::move(connectionFlow)) {
  if (!connectionFlow_) connectionFlow_ = usbConnectionFlow(look_.connectorHandler, ui::placeholderUsbDiscovery(look_.theme, look_.texts));
  render(cubit_->state());
  QPointer<VavCalibrationActionModal> self(this);
  subscription_ = cubit_->stream().listen([self](const VavCalibrationActionState& state) {
    if (self) self->render(state);
  });
}

// The subscription goes first, so nothing that happens while the cubit closes can call render on a
// modal being destroyed.
VavCalibrationActionModal::~VavCalibrationActionModal() {
  subscription_.cancel();
  cubit_->close();
}

void VavCalibrationActionModal::render(const VavCalibrationActionState& state) {
  // Only the settings branch reads the connection, which that state has. If the pressure falls too
  // low there, the pair changes from (settings, false) to (settings, true) and the frame is
  // rebuilt with a disabled start button.
  const bool startDisabled = state.kind == Kind::ongoing || (state.kind == Kind::settings && state.connection->isPressureTooLow());
  // A new observation changes values only: the frame (box, scroll place, footer) stays.
  if (modal() && frame_ == std::pair(state.kind, startDisabled)) return fill(state);
  frame_ = std::pair(state.kind, startDisabled);
  const auto& t = look_.t();
  auto cubit = cubit_;
  QPointer<VavCalibrationActionModal> self(this);
  const auto closeDialog = [self] {
    if (self && self->close_) self->close_();
  };
  // The cubit reports first, while its state still tells why the dialog closes; close_ may then do
  // away with the modal.
  const auto cancel = [cubit, closeDialog] {
    cubit->onClose();
    closeDialog();
  };
  ModalOptions options;
  options.title = qtext(t.activeVavCalibration());
  const bool connected = state.isConnected();
  // Equal minimum and maximum fix the size: 800 by 900 with a connection, 480 by 650 without.
  // Error and pause carry no connection, so they shrink the dialog.
  options.minWidth = connected ? 800 : 480;
  options.maxWidth = *options.minWidth;
  options.minHeight = connected ? 900 : 650;
  options.maxHeight = *options.minHeight;
  // While connecting or calibrating there is neither close nor back. A finished run closes without
  // reporting a cancellation.
  switch (state.kind) {
    case Kind::connecting:
    case Kind::ongoing: break;
    case Kind::settings:
    case Kind::error:
    case Kind::pause:
      options.onClose = cancel;
      options.onBack = cancel;
      break;
    case Kind::finished: options.onClose = closeDialog; break;
  }
  if (state.kind == Kind::settings || state.kind == Kind::ongoing) {
    ui_library::ButtonOptions o = buttonOptions(
        [cubit] {
          // The state may have moved on since the button was made, so it is checked and taken at
          // the moment of the click.
          if (cubit->state().kind == Kind::settings) fireAndForget(cubit->onCalibrate(cubit->state()));
        },
        qtext(t.start()));
    o.isDisabled = startDisabled;
    options.footerButtons = {new ui_library::PrimaryButton(look_.theme, o)};
  } else if (state.kind == Kind::finished) {
    options.footerButtons = {new ui_library::PrimaryButton(look_.theme, buttonOptions(closeDialog, qtext(t.finish())))};
  }
  if (modal()) {
    // The connection flow stays; only what it shows follows the state.
    options.body = modal()->layout()->takeBody();
  } else {
    UsbFlowOptions flow;
    flow.inModal = true;
    // The connector is stored before the cubit is called, as the pages drawn from the states that
    // follow need it for their retry.
    flow.onConnected = [self, cubit](std::shared_ptr<usb::UsbDeviceConnector> connector) {
      if (self) self->connector_ = connector;
      fireAndForget(cubit->onConnected(std::move(connector)));
    };
    // Called by the flow once it has a connector. Until then there is no host and fill returns at
    // once, so the content has to be filled here for the first time.
    flow.connectedViewBuilder = [self](std::shared_ptr<usb::UsbDeviceConnector>) -> QWidget* {
      auto* host = new QWidget;
      host->setObjectName("vavCalibrationContent");
      auto* layout = new QVBoxLayout(host);
      layout->setContentsMargins(0, 0, 0, 0);
      if (self) {
        self->host_ = host;
        self->fill(self->cubit_->state());
      }
      return host;
    };
    options.body = connectionFlow_(std::move(flow));
  }
  showFrame(std::move(options));
  // The bar's room stays taken: a status or warning that makes the body scroll moves nothing sideways.
  if (connected) modal()->layout()->bodyArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  fill(state);
}

void VavCalibrationActionModal::fill(const VavCalibrationActionState& state) {
  if (!host_) return;
  // Observations replace the content while the user may be typing. The open input is noted before
  // the old view goes and opened again in the new one.
  const auto open = ui::openInputIn(content_);
  const bool entered = filled_ != state.kind;
  filled_ = state.kind;
  if (content_) {
    host_->layout()->removeWidget(content_);
    content_->hide();
    // Deleted only when control is back in the event loop, so a handler of a widget in the old
    // view that led here can still finish.
    content_->deleteLater();
  }
  auto cubit = cubit_;
  auto connector = connector_;
  const auto retry = [cubit, connector] { fireAndForget(cubit->onConnected(connector)); };
  const auto& t = look_.t();
  QWidget* view = nullptr;
  switch (state.kind) {
    case Kind::connecting: {
      view = new QWidget;
      auto* layout = new QVBoxLayout(view);
      layout->addStretch(1);
      layout->addWidget(LifecycleSpinner::loadingSpinner(look_.theme), 0, Qt::AlignCenter);
      layout->addStretch(1);
      break;
    }
    case Kind::settings:
    case Kind::ongoing:
    case Kind::finished: {
      const auto inputs = cubit_->access().uiModelInputs();
      view = makeVavCalibrationDetailView(
          look_,
          VavDetailContent{state.connection->profileUiModel, state.kind == Kind::ongoing, state.kind == Kind::finished,
                           state.sample},
          inputs.unitSettings, true, [cubit](const DisplayParameter& parameter, const ParameterValue& value) {
            fireAndForget(cubit->onPropertyChanged(parameter, vavEditOf(value)));
          });
      break;
    }
    case Kind::pause:
      view = manufacturingPausePage(look_, qtext(t.error()), qtext(t.connectDeviceWritingPausedParagraph()), retry);
      break;
    case Kind::error: view = manufacturingErrorPage(look_, *state.error, connector_, retry); break;
  }
  content_ = view;
  host_->layout()->addWidget(view);
  // Shown at once, so the scrolled body never holds no content for a moment (it would jump).
  ui_library::showFilledLayout(host_->layout());
  if (open) ui::reopenInput(view, *open);
  // Once a calibration starts or ends, its status, the last thing below the settings, comes into view.
  if (entered && modal() && view->findChild<QWidget*>("vavCalibrationStatus")) {
    QPointer<QScrollArea> area(modal()->layout()->bodyArea());
    // Waits for the event loop, since the scroll bar's maximum is outdated until the new content
    // is laid out. With this as context the timer is dropped if the modal is destroyed first.
    QTimer::singleShot(0, this, [area] {
      if (!area) return;
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // the content's new height
      area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    });
  }
}

// Assembles the modal from whatever services the application offers. It is returned without a
// parent, so the caller has to place it in one or delete it.
QWidget* vavCalibrationActionFromLocator(const ui_library::Theme& theme, std::shared_ptr<const l10n::AppLocalizations> texts,
                                         std::shared_ptr<DeviceViewAccess> access,
                                         std::optional<cloud::HalvexCloudUserDto> user, std::function<void()> close) {
  auto services = VavCalibrationActionCubit::Services::fromLocator();
  services.user = std::move(user);
  ui::ManufacturingRunnerLook look;
  look.theme = theme;
  look.texts = std::move(texts);
  ui::UsbDiscoveryBuilders discovery = ui::placeholderUsbDiscovery(theme, look.texts);
  if (auto locator = locatorOrNone()) {
    look.connectorHandler = optionalManufacturingService<usb::UsbDeviceConnectorHandler>(*locator);
    try {
      discovery = ui::usbDiscoveryScreens(look.usbContext(), ui::UsbDiscoveryServices::fromLocator());
    } catch (const std::exception&) {
      // Without the discovery services the placeholders say what to do.
    }
  }
  auto cubit = std::make_shared<VavCalibrationActionCubit>(std::move(access), std::move(services));
  // Made before look is moved into the modal, because it still needs the connector handler from
  // it.
  auto flow = usbConnectionFlow(look.connectorHandler, std::move(discovery));
  return new VavCalibrationActionModal(std::move(look), std::move(cubit), std::move(close), std::move(flow));
}

}  // namespace halvex::ui::workflows
