/*
 * Drives one write to a device as a chain of coroutines, where a false or empty result from a step
 * ends the run. The factory takes in the current communication state, subscribes and starts
 * onWrite, which connects, checks the device, writes, reads back where that applies, and
 * publishes. A step that fails with an error reports it through onException itself, so onWrite
 * simply returns. Communication events can arrive while a step is awaited, so the run looks at
 * communicationBlocked_ again after connecting and at the emitted state after writing. working_,
 * the read configuration with the changes applied, is the basis of what is published.
 */
#include "ui/write_flow/write_flow_cubit.h"

#include "application/use_cases/device/after_write_use_cases.h"
#include "device_communication/connectivity/nfc/nfc_exceptions.h"
#include "shared/async/close_holds.h"
#include "shared/async/tasks.h"
#include "shared/base/stack_trace.h"
#include "shared/logging/actions/action_logger.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::ui {

using logging::ActionLogger;
using logging::LoggedAction;

namespace {
constexpr const char* kActionText = "Write Flow";
constexpr const char* kBlockedLine = "Skipping write since communication is blocked.";
}  // namespace

// onWrite calls shared_from_this, so a shared_ptr must own the cubit before the write starts; the
// private constructor enforces this. The current communication state is taken in first: if it is
// blocked, onWrite returns at once and the cubit waits until communication is allowed.
std::shared_ptr<WriteFlowCubit> WriteFlowCubit::create(DeviceFlowServices services, WriteFlowParameters parameters,
                                                       logging::LoggerPtr logger) {
  std::shared_ptr<WriteFlowCubit> cubit(new WriteFlowCubit(std::move(services), std::move(parameters), std::move(logger)));
  cubit->onCommunicationStateChanged(cubit->services_.communicationState->communicationState());
  cubit->subscribe();
  fireAndForget(cubit->onWrite());
  return cubit;
}

// working_ is built from parameters_, so parameters_ must stay declared before it in the class.
// With A=1 and B=2 read and a change B=3, working_ starts as A=1, B=3.
WriteFlowCubit::WriteFlowCubit(DeviceFlowServices services, WriteFlowParameters parameters, logging::LoggerPtr logger)
    : DeviceFlowCubit(ReadyToWrite{}, std::move(services)),
      parameters_(std::move(parameters)),
      working_(parameters_.configuration.updateProperties(parameters_.changes)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("WriteFlowCubit")) {
  if (parameters_.ignoreSerialNumber && !parameters_.isWriteAllowed) {
    // Writing another device than the one read needs the caller to vouch for it.
    logger_->warning("A write ignoring the serial number needs a write-allowed check; the serial number is checked.");
    // With the flag cleared, performChecks refuses a device whose serial number differs.
    parameters_.ignoreSerialNumber = false;
  }
}

WriteFlowCubit::~WriteFlowCubit() { subscriptions_.cancelAll(); }

// The answer decides on refusal, read-back and the identity that is published.
bool WriteFlowCubit::sameSerialNumber(const HalvexDevicePtr& device) const {
  return device->metadata()->serialNumber() == parameters_.device->metadata()->serialNumber();
}

// Runs the whole flow once and is also the entry for a retry. The local self keeps the cubit alive
// across the awaits, even if its owner lets go of it meanwhile.
QCoro::Task<void> WriteFlowCubit::onWrite() {
  auto self = shared_from_this();
  if (communicationBlocked_) {
    logger_->debug(kBlockedLine);
    co_return;
  }
  // A close of the program waits (bounded) until the written values' upload is stored.
  const auto closeHold = CloseHolds::hold();
  ActionLogger::started(LoggedAction::writeFlow, kActionText);
  actionOpen_ = true;
  // A retry may start from an error or a pause; this emission brings the state back to ready
  // before connecting.
  emitState(ReadyToWrite{});
  const bool connected = co_await connectToDevice();
  if (!connected || isClosed()) co_return;
  // A block that came in while connecting and still ready has only set the flag, so it is honoured
  // here, before anything is written.
  if (communicationBlocked_) {
    logger_->debug(kBlockedLine);
    co_return;
  }
  // A local copy, since another run of onWrite would reassign connected_ while this one is
  // suspended.
  HalvexDevicePtr device = connected_;
  // Must precede the write: writeChanges gives up its result unless the state is still Writing.
  emitState(Writing{true, false});
  const bool allowed = co_await performChecks(device);
  if (!allowed) co_return;
  // The returned values are only tested for presence; what gets published comes from working_ and
  // the requested changes.
  auto written = co_await writeChanges(device);
  if (!written) co_return;

  const bool sameDevice = sameSerialNumber(device);
  // Serial numbers match, so the metadata from the fresh connection can replace that of the
  // earlier read.
  if (sameDevice) working_ = working_.updateMetadata(device->metadata());
  // A device other than the one read keeps its own identity: only the written values are
  // published for it, never the identity data points of the configuration read before.
  DeviceConfiguration toPublish =
      sameDevice ? GetDeviceConfigurationToPublishUseCase(working_, parameters_.changes).execute()
                 : working_.updateMetadata(device->metadata())
                       .copyWithNewPropertyToValue([&] {
                         // With working_ at A=1, B=3, C=7 and a change to B alone, this map holds
                         // just B=3.
                         PropertyToValueMap onlyChanges;
                         for (const auto& [property, value] : working_.propertyToValue())
                           if (parameters_.changes.contains(property)) onlyChanges.set(property, value);
                         return onlyChanges;
                       }());

  // A device other than the one read gets no read-back, because its values could not be merged
  // into a configuration that belongs to the first device.
  if (!parameters_.skipReadAfterWrite && sameDevice) {
    auto refreshed = co_await readBack(device);
    auto notifying = services_.haptic->notifyUserSuccess();
    co_await std::move(notifying);
    // readBack has already passed the error on. The write itself succeeded, so its values are
    // still published.
    if (!refreshed) {
      auto publishing = services_.deviceData->publishDeviceData(toPublish);
      co_await std::move(publishing);
      co_return;
    }
    // Values read back win over the assumed ones: working_ with A=1, B=3 and a read-back of B=2
    // gives A=1, B=2. Properties that were not read again keep their value from working_.
    PropertyToValueMap merged = working_.propertyToValue();
    for (const auto& [property, value] : refreshed->propertyToValue()) merged.set(property, value);
    emitState(WriteSuccess{device, working_.copyWithNewPropertyToValue(std::move(merged)), nextFlowEmission()});
  } else {
    // Without a read-back the changes are taken as written. For another device the caller gets the
    // configuration it passed in, unchanged.
    emitState(WriteSuccess{device, sameDevice ? working_ : parameters_.configuration, nextFlowEmission()});
    auto notifying = services_.haptic->notifyUserSuccess();
    co_await std::move(notifying);
  }
  auto publishing = services_.deviceData->publishDeviceData(toPublish);
  co_await std::move(publishing);
  ActionLogger::completed(LoggedAction::writeFlow, kActionText);
  actionOpen_ = false;
}

// Drops any existing connection first, so that each attempt, retries included, connects anew. On
// success the device is left in connected_; on failure the error has been reported before false is
// returned.
QCoro::Task<bool> WriteFlowCubit::connectToDevice() {
  auto disconnecting = services_.deviceServices->disconnectFromDevice();
  co_await std::move(disconnecting);
  services_.operationStatus->status = OperationStatus::started;
  setNfcWriteOperation(services_.connector.get(), true);
  const auto correlationId = parameters_.configuration.correlationId();
  auto connecting = services_.deviceServices->connectToDevice(correlationId, parameters_.workflow);
  auto result = co_await std::move(connecting);
  if (result.isError()) {
    co_await onException(*result.errorResponse());
    co_return false;
  }
  // A success that carries no device counts as a general failure, which lets onWrite use
  // connected_ without a null check.
  if (!result.successResponse() || !*result.successResponse()) {
    co_await onException(generalDeviceFailure());
    co_return false;
  }
  connected_ = *result.successResponse();
  co_return true;
}

// Runs the caller's check first, then serial number and power state, and last the abort condition,
// which needs a read from the device. False means that nothing may be written.
QCoro::Task<bool> WriteFlowCubit::performChecks(HalvexDevicePtr device) {
  if (parameters_.isWriteAllowed) {
    auto checking = parameters_.isWriteAllowed(services_.deviceServices, device);
    auto allowed = co_await std::move(checking);
    if (!allowed.successResponse()) {
      // Into a local first: a conditional's temporary in an awaited call's arguments is not safe here.
      DeviceCommunicationError refusal = allowed.errorResponse() ? *allowed.errorResponse() : generalDeviceFailure();
      co_await onException(std::move(refusal));
    }
    // Covers both an error and a plain "not allowed". The latter disconnects without an error
    // being raised here.
    if (!allowed.successResponse() || !*allowed.successResponse()) {
      auto closing = services_.deviceServices->disconnectFromDevice();
      co_await std::move(closing);
      co_return false;
    }
  }
  if (!sameSerialNumber(device) && !parameters_.ignoreSerialNumber) {
    auto error = DeviceCommunicationError::of(
        DeviceWrongSerialNumberException(parameters_.device->metadata()->serialNumber().toString()));
    const bool refused = co_await refuse(device, std::move(error));
    co_return refused;
  }
  // This also applies when the serial number is ignored: a device read while powered must be
  // powered now, and one read unpowered must still be so.
  if (device->metadata()->isPowered() != parameters_.device->metadata()->isPowered()) {
    const bool refused = co_await refuse(device, DeviceCommunicationError::of(DeviceWrongPowerStateException()));
    co_return refused;
  }
  if (parameters_.abortWriteCondition) {
    const AbortWriteCondition condition = *parameters_.abortWriteCondition;
    ReadOptions options;
    options.correlationId = parameters_.configuration.correlationId();
    options.workflow = parameters_.workflow;
    options.isWriteFlow = true;
    options.publishedByWrite = true;
    // No follow-up behaviors are passed, unlike in readBack, which adds a disconnect: the write
    // still needs this connection.
    auto reading = services_.deviceServices->readConfiguration(device, {}, {condition.property}, options);
    auto read = co_await std::move(reading);
    // Only one property was requested, so the first entry is the one to compare. If the
    // condition's value is 1, reading 1 calls onAbort and stops, while reading 0 lets the write go
    // on. A failed or empty read is no match either.
    if (read.successResponse() && !read.successResponse()->propertyToValue().empty() &&
        read.successResponse()->propertyToValue().begin()->second == condition.value) {
      if (condition.onAbort) condition.onAbort();
      co_return false;
    }
  }
  co_return true;
}

// Tells the connector, then the flow, then the log search about the error. The result is false in
// every case, so performChecks can hand it straight on.
QCoro::Task<bool> WriteFlowCubit::refuse(HalvexDevicePtr device, DeviceCommunicationError error) {
  auto telling = services_.connector->onException(error);
  co_await std::move(telling);
  co_await onException(error);
  submitToLogSearch(device->metadata(), error);
  co_return false;
}

QCoro::Task<std::optional<PropertyToValueMap>> WriteFlowCubit::writeChanges(HalvexDevicePtr device) {
  std::optional<Result<PropertyToValueMap, DeviceCommunicationError>> result;
  if (!parameters_.customWrite) {
    // Must match the condition for the read-back in onWrite, since the disconnect behavior is told
    // here whether a read follows.
    const bool readBackFollows = !parameters_.skipReadAfterWrite && sameSerialNumber(device);
    std::vector<OnAfterCommunicationBehaviorPtr> behaviors{
        stateCheckBehavior(services_, device, flowCallbacks()),
        std::make_shared<DisconnectAfterWriteBehavior>(services_.connector, readBackFollows)};
    auto writing = services_.deviceServices->writeConfiguration(parameters_.configuration.correlationId(), device,
                                                                parameters_.changes, std::move(behaviors), parameters_.workflow);
    result.emplace(co_await std::move(writing));
  } else {
    // A custom write receives only the connector and the device; the state check and disconnect
    // behaviors above are not passed to it.
    logger_->debug("Running custom write operation");
    auto writing = parameters_.customWrite(services_.connector, device);
    result.emplace(co_await std::move(writing));
  }
  if (result->isError()) {
    DeviceCommunicationError error = *result->errorResponse();
    // A tag mismatch during the write means another device was presented, so it is reported like
    // the serial number check in performChecks.
    if (error.is<nfc::NfcTagMismatchException>()) {
      error = DeviceCommunicationError::of(
          DeviceWrongSerialNumberException(parameters_.configuration.metadata()->serialNumber().toString()));
    }
    co_await onException(error);
    submitToLogSearch(device->metadata(), error);
    co_return std::nullopt;
  }
  // The state may have moved on while the write was awaited, for instance through a cancel. An
  // empty result then keeps onWrite from emitting success over it.
  if (!std::holds_alternative<Writing>(state())) co_return std::nullopt;
  // A success without values becomes an empty map, which still counts as written, unlike nullopt.
  std::optional<PropertyToValueMap> written = result->successResponse().value_or(PropertyToValueMap{});
  co_return written;
}

QCoro::Task<std::optional<DeviceConfiguration>> WriteFlowCubit::readBack(HalvexDevicePtr device) {
  GetPropertiesToReadAfterWriteUseCase choosing(device->deviceProfile()->properties(), services_.debugSettings);
  auto choice = choosing.execute();
  auto properties = co_await std::move(choice);
  std::vector<OnAfterCommunicationBehaviorPtr> behaviors{stateCheckBehavior(services_, device, flowCallbacks()),
                                                         std::make_shared<DisconnectAfterReadBehavior>(services_.connector)};
  ReadOptions options;
  options.correlationId = parameters_.configuration.correlationId();
  options.workflow = parameters_.workflow;
  options.isWriteFlow = true;
  options.publishedByWrite = true;
  auto reading = services_.deviceServices->readConfiguration(device, std::move(behaviors), std::move(properties), options);
  auto read = co_await std::move(reading);
  if (read.isError()) {
    // Not awaited, so onWrite can go on to publish the written values without waiting for the
    // error handling.
    fireAndForget(onException(*read.errorResponse()));
    co_return std::nullopt;
  }
  std::optional<DeviceConfiguration> configuration = read.successResponse();
  co_return configuration;
}

// Runs detached, so the flow does not wait for the submission.
void WriteFlowCubit::submitToLogSearch(DeviceMetadataPtr metadata, const DeviceCommunicationError& error) {
  const auto now = std::chrono::system_clock::now();
  fireAndForget(services_.logSearch->submitFailedOperation(parameters_.configuration.correlationId(), std::move(metadata),
                                                           error.pointer(), HalvexDeviceOperation::write,
                                                           std::chrono::milliseconds(0), now, currentStackTrace(),
                                                           services_.connector->transferType(), parameters_.workflow));
}

// Uses the metadata of the device read before, because connected_ is still null until a first
// connection succeeds.
void WriteFlowCubit::onConnectionLost() {
  submitConnectionLost(services_, parameters_.configuration.correlationId(), parameters_.device->metadata(),
                       HalvexDeviceOperation::write, operationStart_, parameters_.workflow);
}

void WriteFlowCubit::onCommunicationStateChanged(CommunicationState communication) {
  const bool nfc = isNfcConnector(services_.connector.get());
  switch (communication) {
    case CommunicationState::blocked:
      communicationBlocked_ = true;
      // Over NFC a running write is left alone here; it is cancelled on blockedAfterCompletion
      // instead.
      if (!nfc && std::holds_alternative<Writing>(state())) fireAndForget(onCancel());
      break;
    case CommunicationState::blockedAfterCompletion:
      communicationBlocked_ = true;
      if (nfc && isReadyOrWorking()) fireAndForget(onCancel());
      break;
    case CommunicationState::allowed: {
      // Ignores an "allowed" that follows no block, so a repeated event cannot start a second
      // write beside the running one.
      if (!communicationBlocked_) break;
      communicationBlocked_ = false;
      // A write held back while still ready to start must not hang there: over USB it starts
      // again like a cancelled one, elsewhere it pauses so that the user can retry.
      const bool usb = isUsbConnector(services_.connector.get());
      if (usb && (isReadyOrWorking() || isPaused())) {
        fireAndForget(onWrite());
      } else if (std::holds_alternative<ReadyToWrite>(state())) {
        fireAndForget(paused());
      }
      break;
    }
  }
}

// Logs a cancellation only while an action is open. Clearing the flag keeps a second close from
// logging it again.
void WriteFlowCubit::close() {
  if (actionOpen_) ActionLogger::cancelled(LoggedAction::writeFlow, kActionText);
  actionOpen_ = false;
  subscriptions_.cancelAll();
  DeviceFlowCubit::close();
}

}  // namespace halvex::ui
