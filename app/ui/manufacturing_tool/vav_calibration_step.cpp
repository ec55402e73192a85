/*
 * Runs the calibration step of an active VAV controller, from the first write to the dialog. The
 * cubit writes the production row's flows, polls flow and pressure, and on a calibration stops the
 * motor and samples the pressure several times, then writes one value computed from the samples.
 * Each successful read or write goes through updateWith(), which emits a new state that the modal
 * renders. The reading_ and writing_ flags let the poll loop step aside for a write, and let a
 * write or a new calibration wait for a poll read. Coroutines check after their waits that the
 * cubit still exists and is open. The owner must listen to the stream before it calls start().
 */
#include "ui/manufacturing_tool/vav_calibration_step.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "device_communication/connectivity/usb/usb_connector/usb_device_connector.h"
#include "domain/manufacturing_tool/vav_calibration.h"
#include "halvex_ui_library/cards/halvex_card.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "halvex_ui_library/icons/halvex_icon.h"
#include "halvex_ui_library/overlays/toast.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "halvex_ui_library/theme/colors.h"
#include "shared/async/tasks.h"
#include "ui/manufacturing_tool/manufacturing_widgets.h"
#include "ui/usb/connect_widgets.h"

namespace halvex::ui {

using namespace ui_library;
using Kind = VavCalibrationState::Kind;
using Status = ManufacturingToolWorkflowStatus;
using manufacturing::ManufacturingToolWorkflow;

// Text, a missing number, NaN and infinity all count as 0, so comparisons and calculations get a
// finite number. Two unreadable values therefore compare as equal.
double vavValueOf(const DisplayParameterUiModel& model) {
  if (const auto* number = std::get_if<double>(&model.value)) return std::isfinite(*number) ? *number : 0;
  return 0;
}

bool VavCalibrationState::isDone() const {
  return workflows_with_status::statusOf(workflows, ManufacturingToolWorkflow::vavCalibration) == Status::done;
}
// Comes from the workflow list and not from kind: a paused or failed page can coexist with a
// processing status, which is why callers test both.
bool VavCalibrationState::isCalibrating() const {
  return workflows_with_status::statusOf(workflows, ManufacturingToolWorkflow::vavCalibration) == Status::processing;
}
// Throws when there is no calibration model, so check for one first. The reference points into the
// shared profile model and lives only as long as that model: updateWith() replaces the state's
// model, so copy what must outlast a read or write.
const ActiveVavCalibrationUiModel& vavUiModelOf(const std::shared_ptr<const ProfileUiModel>& profileUiModel) {
  if (!profileUiModel || !profileUiModel->activeVavCalibrationUiModel)
    throw std::logic_error("ActiveVavCalibrationUiModel is null in VavCalibrationDetailScreenState");
  return *profileUiModel->activeVavCalibrationUiModel;
}
// The comparison is strict: with a minimum of 50, an actual pressure of 50 is enough and 49.9 is
// too low.
bool isVavPressureTooLow(const ActiveVavCalibrationUiModel& m) {
  return vavValueOf(m.actualPressureParameter) < vavValueOf(m.minimalAirVolumeParameter);
}
// Serves twice in readFlowAndPressure(): as the list of what to read and as the list of what must
// have come back.
std::vector<DeviceProperty> vavFlowAndPressureProperties(const ActiveVavCalibrationUiModel& ui) {
  std::vector<DeviceProperty> properties = ui.actualFlowParameter.displayParameter.inputDeviceProperties;
  for (const auto& p : ui.actualPressureParameter.displayParameter.inputDeviceProperties) properties.push_back(p);
  return properties;
}
// The position is an index into the option list: with three options 0 to 2 are valid, while -1 or
// 3 gives nullopt, as does a parameter without options. It is returned as a double because
// onPropertyChanged() takes a number or a text.
std::optional<double> vavStopMotorPosition(const ActiveVavCalibrationUiModel& ui) {
  const auto& parameter = ui.stopMotorParameter.displayParameter;
  const auto position = ui.stopMotorParameterValue;
  if (!parameter.enumValues || position < 0 || position >= static_cast<int64_t>(parameter.enumValues->size()))
    return std::nullopt;
  return static_cast<double>(position);
}
// A parameter without a value leaves the default of VavSampling in place. The count is cut to a
// whole number, so 4.9 gives 4, and a count of 0 or less yields no samples at all. The pause is in
// milliseconds and a negative one becomes 0.
VavSampling vavSamplingOf(const ActiveVavCalibrationUiModel& ui) {
  VavSampling sampling;
  if (ui.measurementsNumberParameter.hasValue()) sampling.count = static_cast<int>(vavValueOf(ui.measurementsNumberParameter));
  if (ui.measurementsFrequencyParameter.hasValue())
    sampling.pause = std::chrono::milliseconds(std::max(static_cast<int>(vavValueOf(ui.measurementsFrequencyParameter)), 0));
  return sampling;
}
std::variant<double, std::string> vavEditOf(const ParameterValue& value) {
  if (const auto* n = std::get_if<double>(&value)) return *n;
  return textForm(value);
}

// Each round stops the motor, reads, takes the pressure and pauses; with a count of 3 that is
// three of each, the last pause included. The model is taken by value, so count and pause stay
// fixed while reads replace the state's model. After every wait gone() is asked before another
// step is used, because the steps may refer to an owner that has been destroyed meanwhile.
QCoro::Task<VavMeasurements> measureVav(ActiveVavCalibrationUiModel ui, VavMeasurementSteps steps) {
  using End = VavMeasurements::End;
  VavMeasurements m;
  const VavSampling sampling = vavSamplingOf(ui);
  for (int i = 0; i < sampling.count; ++i) {
    auto stop = steps.stopMotor();
    m.failure = co_await std::move(stop);
    if (steps.gone()) co_return VavMeasurements{End::gone, {}, {}, {}};
    if (m.failure) break;
    auto read = steps.read();
    m.failure = co_await std::move(read);
    if (steps.gone()) co_return VavMeasurements{End::gone, {}, {}, {}};
    if (m.failure) break;
    // Empty means the pressure is too low. The run ends here without a failure, and the caller
    // starts over from the first sample the next time.
    const auto pressure = steps.pressure();
    if (!pressure) {
      m.end = End::pressureTooLow;
      co_return m;
    }
    m.samples.push_back(*pressure);
    co_await delay(sampling.pause);
    if (steps.gone()) co_return VavMeasurements{End::gone, {}, {}, {}};
  }
  // Only read when the sampling went through, the model asks for it and both the service and the
  // connector were given. Otherwise the characteristic stays empty and the result is calculated
  // without one; a failed read fails the whole measurement.
  if (!m.failure && ui.calibrationWithCharacteristics && steps.characteristics && steps.connector) {
    const auto target = usb::BusTarget::of(*steps.connector);
    auto task = steps.characteristics->getCharacteristic(target.client, target.addressMode);
    auto read = co_await std::move(task);
    if (steps.gone()) co_return VavMeasurements{End::gone, {}, {}, {}};
    if (read.isSuccess()) m.characteristic = *read.successResponse();
    else m.failure = errorOf(read);
  }
  if (m.failure) m.end = End::failed;
  co_return m;
}

// Takes two clocks on purpose: the system clock tells when the calibration started, and the steady
// clock measures its duration, so a clock adjustment in between does not distort it. The report is
// not awaited, and without a log service nothing is sent.
void submitFailedVavCalibration(const std::shared_ptr<cloud::LogSearchEventsService>& logSearch,
                                const std::optional<CorrelationId>& correlationId, DeviceMetadataPtr metadata,
                                const DeviceCommunicationError& failure, std::chrono::system_clock::time_point startedAt,
                                std::chrono::steady_clock::time_point stopwatch) {
  if (!logSearch) return;
  const auto duration = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopwatch);
  fireAndForget(logSearch->submitFailedOperation(correlationId, std::move(metadata), failure.pointer(),
                                                 HalvexDeviceOperation::write, duration, startedAt, std::string(),
                                                 HalvexDeviceTransferType::wired, std::string("VAV_CALIBRATION")));
}

const ActiveVavCalibrationUiModel& VavCalibrationState::uiModel() const { return vavUiModelOf(profileUiModel); }
// Without a model this is false and does not throw, so it may be asked in any state.
bool VavCalibrationState::isPressureTooLow() const { return hasUiModel() && isVavPressureTooLow(uiModel()); }
// The profile model is compared by pointer: two states with equal values but different model
// objects count as different.
bool VavCalibrationState::operator==(const VavCalibrationState& o) const {
  return kind == o.kind && workflows == o.workflows && configuration.propertyToValue() == o.configuration.propertyToValue() &&
         profileUiModel == o.profileUiModel && sameError(error, o.error);
}

namespace {
// Fills in the rule-based property change only when the caller gave none, so an injected one is
// kept.
VavCalibrationCubit::Services withRules(VavCalibrationCubit::Services services) {
  if (!services.propertyChanged) services.propertyChanged = ruleBasedPropertyChange(services.executor);
  return services;
}

// The row's nominal and reference flows, unless pre-commissioning writes the whole row.
PropertyToValueMap fileChangesOf(const VavCalibrationCubit::Services& s, const DataForProfileUiModel& model,
                                 const FileSetup& setup, const WorkflowsWithStatus& workflows) {
  // Any of these early exits gives an empty map, and setup() then goes straight to observing
  // without a write.
  if (workflows_with_status::contains(workflows, ManufacturingToolWorkflow::preCommissioning)) return {};
  if (!model.device) return {};
  const auto& configuration = model.device->uiProfile().configurations().activeVavCalibrationConfiguration;
  if (!configuration) return {};
  const auto* entry = manufacturing::currentEntry(setup.productionFile.entries());
  if (!entry) return {};
  std::vector<manufacturing::DisplayParameterChange> flows;
  for (const auto& change : entry->displayParameterChanges)
    if (change.parameter.name == configuration->volumeNominalParameter.name ||
        change.parameter.name == configuration->volumeReferenceParameter.name)
      flows.push_back(change);
  // The use case turns the display values into device properties, so the result may be written as
  // it is. Other columns of the row were dropped above by parameter name.
  return ApplyDisplayParameterChangesToDeviceConfigurationUseCase(model.configuration, flows, model, s.propertyChanged)
      .execute()
      .first;
}
}  // namespace

namespace {
// The first state: the model's configuration with the row's flows applied.
VavCalibrationState firstState(const VavCalibrationCubit::Services& s, const DataForProfileUiModel& model,
                               const PropertyToValueMap& changes, WorkflowsWithStatus workflows) {
  // The flows are already in this state before the device has them; setup() writes them and, until
  // that works, setupPending_ keeps the write due.
  DeviceConfiguration configuration = model.configuration.updateProperties(changes);
  auto profile = buildProfileUiModel(model, configuration, s.executor, s.step.rounder);
  return VavCalibrationState{Kind::masterDetail, std::move(workflows), std::move(configuration), std::move(profile),
                             std::nullopt};
}
}  // namespace

// The base class is initialised before the members, so the first state has to be built from the
// parameters, with the rules filled in there as well. Those calls copy services, model and setup;
// they are moved only afterwards, into the members.
VavCalibrationCubit::VavCalibrationCubit(Services services, std::shared_ptr<usb::UsbDeviceConnector> connector,
                                         DataForProfileUiModel model, FileSetup setup, WorkflowsWithStatus workflows)
    : ManufacturingWorkflowStepCubit(firstState(withRules(services), model,
                                                fileChangesOf(withRules(services), model, setup, workflows), workflows),
                                     ManufacturingToolWorkflow::vavCalibration),
      s_(withRules(std::move(services))), connector_(std::move(connector)), model_(std::move(model)),
      setup_(std::move(setup)) {
  changes_ = fileChangesOf(s_, model_, setup_, state().workflows);
  listenToCommunication(s_.step.communicationState, [this](CommunicationState c) { onCommunication(c); });
}

// Clearing observeWanted_ lets the poll loop end at its next check. Coroutines that are waiting
// right now find isClosed() true when they resume and return without touching the state.
void VavCalibrationCubit::close() {
  *alive_ = false;
  observeWanted_ = false;
  ManufacturingWorkflowStepCubit::close();
}

void VavCalibrationCubit::start() { fireAndForget(setupAndCalibrate()); }

QCoro::Task<void> VavCalibrationCubit::setupAndCalibrate() {
  std::weak_ptr<bool> alive = alive_;
  auto task = setup();
  const bool ran = co_await std::move(task);
  // The order matters here and in the other coroutines: lock() tells whether the cubit still
  // exists, and only then may isClosed() or a member be used.
  if (!alive.lock() || isClosed()) co_return;
  // In a manual run the step stops here and waits for the operator to start the calibration.
  if (ran && setup_.proceedAutomatically) {
    auto calibrate = onCalibrate();
    co_await std::move(calibrate);
  }
}

// Returns true when the flows are on the device, or none were due, and observing has begun. On
// false the caller must not calibrate: the write failed, communication is blocked or the cubit is
// gone.
QCoro::Task<bool> VavCalibrationCubit::setup() {
  std::weak_ptr<bool> alive = alive_;
  const auto communication = s_.step.communication();
  if (communication == CommunicationState::allowed) {
    if (!services_) services_ = std::make_shared<DeviceServices>(s_.step.makeDeviceServices(connector_));
    if (!changes_.empty()) {
      auto task = writeChanges(changes_);
      auto failed = co_await std::move(task);
      if (!alive.lock() || isClosed()) co_return false;
      // A failed write keeps setup pending: the retry writes the flows again first.
      if (failed) {
        setupPending_ = true;
        co_return false;
      }
      updateWith(changes_);
    }
    setupPending_ = false;
    startObserving();
    co_return true;
  }
  stopObserving();
  setupPending_ = true;
  // After a completed step a manual run, or a later workflow of an automatic one, keeps its page,
  // and onCommunication() repeats the setup once communication is allowed. Any other block shows
  // the pause page, as does the first workflow of an automatic run.
  const bool waitsQuietly = communication == CommunicationState::blockedAfterCompletion &&
                            (!setup_.proceedAutomatically || !isFirstWorkflow());
  if (!waitsQuietly) {
    pause();
  }
  co_return false;
}

// At most one loop runs. If observing is stopped and started again while the loop sits in its
// delay, the same loop simply goes on, because it looks at observeWanted_ only when it wakes.
void VavCalibrationCubit::startObserving() {
  observeWanted_ = true;
  if (!loopRunning_) fireAndForget(observe());
}

// Polls until observing is switched off, the page leaves masterDetail or the cubit goes. The
// result of a read is ignored here, since a failure shows in the state's kind.
QCoro::Task<void> VavCalibrationCubit::observe() {
  std::weak_ptr<bool> alive = alive_;
  loopRunning_ = true;
  if (s_.step.tracker) s_.step.tracker->status = OperationStatus::started;
  while (alive.lock() && !isClosed() && observeWanted_ && state().kind == Kind::masterDetail) {
    // A write has priority: the loop waits in short steps and checks its own conditions again
    // before each new try.
    if (writing_) {
      co_await delay(s_.pollInterval);
      continue;
    }
    const bool tooLowBefore = state().isPressureTooLow();
    reading_ = true;
    auto read = readFlowAndPressure();
    co_await std::move(read);
    if (!alive.lock() || isClosed()) co_return;
    // Must be cleared before onCalibrate() is awaited below: that call waits until reading_ is
    // false and would otherwise wait forever for this very loop.
    reading_ = false;
    if (state().kind != Kind::masterDetail) break;
    // Only the change from too low to sufficient starts a calibration. With a minimum of 50,
    // readings of 40 and then 55 start one; 55 and then 60 do not.
    if (setup_.proceedAutomatically && tooLowBefore && !state().isPressureTooLow() && !state().isDone()) {
      auto calibrate = onCalibrate();
      co_await std::move(calibrate);
      if (!alive.lock() || isClosed()) co_return;
    }
    co_await delay(s_.observationInterval);
  }
  if (alive.lock()) loopRunning_ = false;
}

// Returns the error, or nullopt on success. It also returns nullopt when the cubit has gone, so
// callers must check for that themselves. On a failed or incomplete read pauseOrFail() has already
// run; on success the state holds the new values before the caller continues.
QCoro::Task<std::optional<DeviceCommunicationError>> VavCalibrationCubit::readFlowAndPressure() {
  if (!state().hasUiModel() || !services_) co_return DeviceCommunicationError::of(GeneralDeviceCommunicationException());
  const auto properties = vavFlowAndPressureProperties(state().uiModel());
  std::vector<OnAfterCommunicationBehaviorPtr> behaviors{std::make_shared<DisconnectAfterReadBehavior>(connector_)};
  ReadOptions options;
  options.correlationId = state().configuration.correlationId();
  options.workflow = "VAV_CALIBRATION";
  std::weak_ptr<bool> alive = alive_;
  // The local copy keeps the device services alive during the read even if the cubit is destroyed
  // meanwhile.
  const auto services = services_;
  auto task = services->readConfiguration(model_.device, behaviors, properties, options);
  auto read = co_await std::move(task);
  if (!alive.lock() || isClosed()) co_return std::nullopt;
  if (!read.isSuccess()) {
    auto error = errorOf(read);
    pauseOrFail(error);
    co_return error;
  }
  // A read goes on past a data point the device refused; a sample without its flow or pressure is
  // no sample, so the calibration fails as for a failed read.
  const auto& values = read.successResponse()->propertyToValue();
  for (const auto& property : properties) {
    if (values.contains(property)) continue;
    auto error = DeviceCommunicationError::of(GeneralDeviceCommunicationException());
    pauseOrFail(error);
    co_return error;
  }
  updateWith(values);
  co_return std::nullopt;
}

// Waits for a running poll read, then holds the loop off with writing_. As with the read, nullopt
// means success or a cubit that has gone, and a failure has already been passed to pauseOrFail().
// The state is left unchanged: callers call updateWith() after a success, so that it shows only
// what was written.
QCoro::Task<std::optional<DeviceCommunicationError>> VavCalibrationCubit::writeChanges(PropertyToValueMap changes) {
  std::weak_ptr<bool> alive = alive_;
  while (reading_) {
    co_await delay(s_.pollInterval);
    if (!alive.lock() || isClosed()) co_return std::nullopt;
  }
  if (!services_) services_ = std::make_shared<DeviceServices>(s_.step.makeDeviceServices(connector_));
  if (s_.step.tracker) s_.step.tracker->status = OperationStatus::started;
  writing_ = true;
  std::vector<OnAfterCommunicationBehaviorPtr> behaviors{std::make_shared<DisconnectAfterWriteBehavior>(connector_, true)};
  const auto services = services_;
  auto task = services->writeConfiguration(state().configuration.correlationId(), model_.device, std::move(changes),
                                            behaviors, std::string("VAV_CALIBRATION"));
  auto written = co_await std::move(task);
  if (!alive.lock() || isClosed()) co_return std::nullopt;
  writing_ = false;
  if (!written.isSuccess()) {
    auto error = errorOf(written);
    pauseOrFail(error);
    co_return error;
  }
  co_return std::nullopt;
}

// The profile model is rebuilt together with the configuration, because the pressure check and the
// display read from the model. Kind and workflows are carried over unchanged.
void VavCalibrationCubit::updateWith(const PropertyToValueMap& values) {
  VavCalibrationState next = state();
  next.configuration = next.configuration.updateProperties(values);
  next.profileUiModel = buildProfileUiModel(model_, next.configuration, s_.executor, s_.step.rounder);
  emitState(std::move(next));
}

// The rules may turn one edit into changes of several properties; all are written together and
// enter the state only after the write succeeded. When the rules give nothing to write, the result
// is a success without values. If the cubit goes during the write, the result is an error, so a
// caller does not go on as if it had worked.
QCoro::Task<VavPropertyResult> VavCalibrationCubit::onPropertyChanged(DisplayParameter parameter,
                                                                      std::variant<double, std::string> value,
                                                                      bool returnIfSameValue, bool valueIsInBaseUnit) {
  const DeviceConfiguration configuration = state().configuration;
  auto affected = s_.propertyChanged(
      PropertyChangeRequest{model_, configuration, parameter, std::move(value), returnIfSameValue, valueIsInBaseUnit});
  if (!affected) co_return VavPropertyResult::success(std::nullopt);
  std::weak_ptr<bool> alive = alive_;
  auto task = writeChanges(*affected);
  auto failed = co_await std::move(task);
  if (!alive.lock() || isClosed()) co_return VavPropertyResult::error(DeviceCommunicationError::of(GeneralDeviceCommunicationException()));
  if (failed) co_return VavPropertyResult::error(*failed);
  updateWith(*affected);
  co_return VavPropertyResult::success(*affected);
}

// Uses the same path as an operator's edit, so the rules and the state update apply here too. A
// missing stop position is returned as an error without a page change; onCalibrate() makes that
// change once the measurement has ended as failed.
QCoro::Task<std::optional<DeviceCommunicationError>> VavCalibrationCubit::stopMotor() {
  const auto& ui = state().uiModel();
  const auto position = vavStopMotorPosition(ui);
  if (!position) co_return DeviceCommunicationError::of(GeneralDeviceCommunicationException());
  auto task = onPropertyChanged(ui.stopMotorParameter.displayParameter, *position);
  auto result = co_await std::move(task);
  if (result.isSuccess()) co_return std::nullopt;
  co_return errorOf(result);
}

// The order is: wait for the bus flags, mark the step as processing, catch up on a pending setup,
// stop polling, measure, calculate, write. Each early exit leaves the state that tells the
// operator how to go on.
QCoro::Task<void> VavCalibrationCubit::onCalibrate() {
  std::weak_ptr<bool> alive = alive_;
  if (s_.step.communication() != CommunicationState::allowed) {
    pause();
    co_return;
  }
  while (reading_ || writing_) {
    co_await delay(s_.pollInterval);
    if (!alive.lock() || isClosed()) co_return;
  }
  // The kind is tested too, so that the buttons of the pause and error pages can start again even
  // if the workflow status still says processing.
  if (state().isCalibrating() && state().kind == Kind::masterDetail) co_return;  // one calibration at a time
  setStatus(Status::processing);
  // The nominal and reference flows enter the result, so flows still due are written before the
  // model is copied below.
  if (setupPending_) {
    auto task = setup();
    const bool ran = co_await std::move(task);
    if (!alive.lock() || isClosed() || !ran) co_return;
  }
  // Comes after the setup because a successful setup() switches observing on. From here on the
  // measurement does its own reads.
  stopObserving();
  if (!state().hasUiModel()) {
    pauseOrFail(DeviceCommunicationError::of(GeneralDeviceCommunicationException()));
    co_return;
  }
  // A copy, since every read during the measurement replaces the state's model. Flows and
  // parameters come from this copy, the pressure from the live state.
  const ActiveVavCalibrationUiModel ui = state().uiModel();
  const auto startedAt = std::chrono::system_clock::now();
  const auto stopwatch = std::chrono::steady_clock::now();
  if (s_.step.tracker) s_.step.tracker->status = OperationStatus::started;

  VavMeasurementSteps steps;
  steps.stopMotor = [this] { return stopMotor(); };
  steps.read = [this] { return readFlowAndPressure(); };
  // Looks at the state that the read just before has updated. An empty result ends the measurement
  // as too low.
  steps.pressure = [this]() -> std::optional<double> {
    if (state().isPressureTooLow()) return std::nullopt;
    return vavValueOf(state().uiModel().actualPressureParameter);
  };
  steps.gone = [this, alive] { return !alive.lock() || isClosed(); };
  steps.characteristics = s_.characteristics;
  steps.connector = connector_;
  auto measure = measureVav(ui, std::move(steps));
  auto measured = co_await std::move(measure);
  if (measured.end == VavMeasurements::End::gone || !alive.lock() || isClosed()) co_return;
  if (measured.end == VavMeasurements::End::pressureTooLow) {
    // Not a failure: the rig must deliver more pressure; the step waits for it.
    setStatus(Status::waiting);
    // The loop keeps reading so that the rise in pressure is noticed: an automatic run then
    // calibrates again by itself, in a manual run the warning goes and the operator starts.
    startObserving();
    co_return;
  }
  if (measured.failure) {
    submitFailedVavCalibration(s_.step.logSearch, state().configuration.correlationId(), model_.device->metadata(),
                               *measured.failure, startedAt, stopwatch);
    pauseOrFail(*measured.failure);
    // If pauseOrFail() has left masterDetail, the loop started here ends at its first check.
    if (s_.step.communication() == CommunicationState::allowed) startObserving();
    co_return;
  }
  const auto& samples = measured.samples;
  const auto& characteristic = measured.characteristic;
  // Nothing but a number is ever written: no samples or a gain of 0 refuse the calibration.
  const auto result = manufacturing::CalculateDpAtVnomUseCase(samples, vavValueOf(ui.volumeNominalParameter),
                                                              vavValueOf(ui.volumeReferenceParameter), characteristic)
                          .execute();
  if (!result) {
    pauseOrFail(DeviceCommunicationError::of(GeneralDeviceCommunicationException()));
    co_return;
  }
  // The last flag passes the result as a value in the base unit. When the rules find nothing to
  // change, no write happens and the step still counts as done.
  auto write = onPropertyChanged(ui.deltaPressureAtVolumeNominalParameter.displayParameter, static_cast<double>(*result),
                                 true, true);
  auto written = co_await std::move(write);
  if (!alive.lock() || isClosed()) co_return;
  if (!written.isSuccess()) {
    // A failed write has already gone through pauseOrFail() in writeChanges(); it is repeated only
    // if the detail page is still showing.
    if (state().kind == Kind::masterDetail) pauseOrFail(errorOf(written));
    co_return;
  }
  setStatus(Status::done);
}

// Losing permission stops the polling and marks a running calibration as cancelled in the tracker,
// but does not change the page. When permission returns, a pending setup goes first; otherwise
// polling resumes unless the step is done.
void VavCalibrationCubit::onCommunication(CommunicationState c) {
  if (isClosed()) return;
  if (c != CommunicationState::allowed) {
    stopObserving();
    if (state().isCalibrating() && s_.step.tracker) s_.step.tracker->status = OperationStatus::cancelled;
    return;
  }
  if (setupPending_) {
    if (setup_.proceedAutomatically && isFirstWorkflow()) return;  // the pause view waits for the operator
    fireAndForget(setupAndCalibrate());
    return;
  }
  if (state().kind == Kind::masterDetail && !state().isDone()) startObserving();
}

QWidget* makeVavCalibrationDetailView(const ManufacturingRunnerLook& look, const VavCalibrationState& state,
                                      const units::UnitSettings& unitSettings, bool showProgress,
                                      std::function<void(const DisplayParameter&, const ParameterValue&)> onChange) {
  return makeVavCalibrationDetailView(look, VavDetailContent{state.profileUiModel, state.isCalibrating(), state.isDone()},
                                      unitSettings, showProgress, std::move(onChange));
}

// Returns a widget without a parent, so the caller has to place it. Without a model the sections
// and the pressure warning are left out.
QWidget* makeVavCalibrationDetailView(const ManufacturingRunnerLook& look, const VavDetailContent& content,
                                      const units::UnitSettings& unitSettings, bool showProgress,
                                      std::function<void(const DisplayParameter&, const ParameterValue&)> onChange) {
  const bool hasUiModel = content.profileUiModel && content.profileUiModel->activeVavCalibrationUiModel.has_value();
  const auto& t = look.t();
  auto* view = new QWidget;
  view->setObjectName("vavCalibrationDetailView");
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  if (hasUiModel) {
    const auto& ui = vavUiModelOf(content.profileUiModel);
    std::vector<SectionUiModel> sections;
    // Each section is copied, so the placeholder put in during a calibration never reaches the
    // shared model.
    for (auto section : ui.sections) {
      if (section.parameters.empty()) continue;
      // The value the controller holds until a calibration runs; its new one once it is done.
      if (content.calibrating)
        for (auto& p : section.parameters)
          if (p.displayTitle == ui.deltaPressureAtVolumeNominalParameter.displayTitle) p.value = std::string("--");
      sections.push_back(std::move(section));
    }
    // While calibrating and once done the cards get no change callback.
    const bool editable = !content.calibrating && !content.done;
    if (!sections.empty())
      column->addWidget(stepSectionCards(look.theme, sections, {}, unitSettings, editable ? std::move(onChange) : nullptr,
                                         look.texts.get()));
  }
  const auto statusRow = [column] {
    auto* status = new QWidget;
    status->setObjectName("vavCalibrationStatus");
    auto* row = new QHBoxLayout(status);
    row->setContentsMargins(0, 0, 0, 0);
    column->addWidget(status);
    return row;
  };
  // The branches exclude each other: with showProgress, the done or ongoing row hides the pressure
  // warning. Without it neither row appears, and the warning depends on the pressure alone.
  if (showProgress && content.done) {
    auto* row = statusRow();
    row->addWidget(new AssetPicture("checkmark.svg", QSize(32, 32)));
    row->addWidget(new StyledText(qtext(t.calibrationSuccessful()), look.theme.textTheme.bodyLarge), 1);
  } else if (showProgress && content.calibrating) {
    auto* row = statusRow();
    row->addWidget(new HalvexSpinner(look.theme));
    // With a sample of 2 and a count of 5 the text ends in "... 2/5"; a sample of 0 shows no
    // counter.
    QString text = qtext(t.calibrationOngoing()) + "...";
    // Which sample of how many: the sampling takes its pauses, and the user sees it go on.
    if (hasUiModel && content.sample > 0)
      text += QString(" %1/%2").arg(content.sample).arg(vavSamplingOf(vavUiModelOf(content.profileUiModel)).count);
    row->addWidget(new StyledText(text, look.theme.textTheme.bodyLarge), 1);
  } else if (hasUiModel && isVavPressureTooLow(vavUiModelOf(content.profileUiModel))) {
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->addWidget(new HalvexIcon(*HalvexIcons::iconDataFromValue("attention"), 24, look.theme.semanticColors().warning.value));
    auto* texts = new QVBoxLayout;
    texts->addWidget(new StyledText(qtext(t.bleFirmwareUpdateUpdateStepWarningDialogTitle()), look.theme.textTheme.titleSmall));
    texts->addWidget(new StyledText(qtext(t.pressureTooLow()), look.theme.textTheme.bodyMedium, 2));
    row->addLayout(texts, 1);
    auto* card = new HalvexCard(look.theme, box, HalvexCardType::warning);
    card->setObjectName("pressureTooLowCard");
    column->addWidget(card);
  }
  column->addStretch(1);
  return view;
}

VavCalibrationModal::VavCalibrationModal(ManufacturingRunnerLook look, std::shared_ptr<VavCalibrationCubit> cubit,
                                         std::shared_ptr<usb::UsbDeviceConnector> connector, units::UnitSettings unitSettings,
                                         Callbacks callbacks, QWidget* parent)
    : ManufacturingStepFrame(look.theme, parent), look_(std::move(look)), cubit_(std::move(cubit)),
      connector_(std::move(connector)), unitSettings_(std::move(unitSettings)), callbacks_(std::move(callbacks)) {
  render(cubit_->state());
  QPointer<VavCalibrationModal> self(this);
  subscription_ = cubit_->stream().listen([self](const VavCalibrationState& state) {
    if (self) self->render(state);
  });
  // Last, because the setup may already emit states before its first wait, and the subscription
  // has to be there to render them.
  cubit_->start();
}

// The subscription is cancelled first, so that nothing emitted while closing is rendered into a
// dialog that is being destroyed. Closing the cubit then ends its polling and any calibration
// under way.
VavCalibrationModal::~VavCalibrationModal() {
  subscription_.cancel();
  if (toast_) toast_->remove();
  cubit_->close();
}

// Builds the whole frame anew for every state, poll results included. Hence detail_ is set only on
// the detail page of a manual run and is null otherwise.
void VavCalibrationModal::render(const VavCalibrationState& state) {
  const auto& t = look_.t();
  const bool automatic = cubit_->fileSetup().proceedAutomatically;
  auto cubit = cubit_;
  auto onClose = callbacks_.onClose;
  const std::string context = closeContextOf(state.kind);
  // Holds the cubit itself and not the dialog, so a button handler never depends on the dialog
  // still existing.
  auto calibrate = [cubit] { fireAndForget(cubit->onCalibrate()); };
  ModalOptions options;
  options.title = qtext(t.activeVavCalibration());
  options.minWidth = 480;
  options.maxWidth = 1200;
  options.onClose = [onClose, context] {
    if (onClose) onClose(context);
  };
  // Closing is blocked only on the detail page during a calibration; the pause and error pages can
  // always be closed.
  options.closeDisabled = state.kind == Kind::masterDetail && state.isCalibrating();
  int height = 620;
  detail_ = nullptr;
  switch (state.kind) {
    case Kind::masterDetail: {
      height = 900;
      if (!automatic) {
        detail_ = makeVavCalibrationDetailView(look_, state, unitSettings_, false,
                                               [cubit](const DisplayParameter& parameter, const ParameterValue& value) {
                                                 fireAndForget(cubit->onPropertyChanged(parameter, vavEditOf(value)));
                                               });
        options.footerButtons = workflowStepButtons(look_, state.workflows, ManufacturingToolWorkflow::vavCalibration, onClose,
                                                    calibrate, qtext(t.start()), callbacks_.onContinue, state.isPressureTooLow());
      }
      options.body = new ManufacturingWorkflowsMasterDetailView(look_, cubit_->fileSetup(), state.workflows, detail_);
      break;
    }
    case Kind::paused:
      options.body = manufacturingPausePage(look_, qtext(t.calibrationPaused()), qtext(t.howToRestartCalibration()), calibrate);
      break;
    // Relies on the rule that a state of kind error carries an error.
    case Kind::error: options.body = manufacturingErrorPage(look_, *state.error, connector_, calibrate); break;
  }
  options.minHeight = height;
  options.maxHeight = height;
  showFrame(std::move(options));

  // An automatic run has no detail view to show the warning card, so a toast takes its place.
  // toastShown_ keeps it from being shown again with every poll: with a minimum of 50, readings of
  // 40, 42 and 55 show it at the first, leave it at the second and remove it at the third.
  const bool warn = automatic && state.kind == Kind::masterDetail && state.isPressureTooLow();
  if (warn && !toastShown_) {
    if (!toast_) toast_ = HalvexToast::of(this, look_.theme);
    HalvexToast* toast = toast_.get();
    toast->showWarningToast(toastContent(qtext(t.bleFirmwareUpdateUpdateStepWarningDialogTitle()), qtext(t.pressureTooLow()),
                                         [toast] { toast->remove(); }),
                            86400);
  } else if (!warn && toastShown_ && toast_) {
    toast_->remove();
  }
  toastShown_ = warn;
  // The configuration handed over includes the written flows and the calibration result, since
  // updateWith() has put both into the state by then.
  if (becameDone(state.isDone())) {
    if (callbacks_.onDone) callbacks_.onDone(state.configuration, state.workflows);
  }
}

}  // namespace halvex::ui
