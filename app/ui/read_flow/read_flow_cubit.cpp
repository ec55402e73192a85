/*
 * Runs a read as one coroutine: close the old link, connect, check the device if asked, read, then
 * publish the result. Errors go to onException of the base class. Cancel, a communication block or
 * closing can come while the coroutine is suspended, so it looks at the paused and closed flags
 * again before it publishes success. actionOpen_ marks a logged action as started until success
 * completes it or close() logs it as cancelled.
 */
#include "ui/read_flow/read_flow_cubit.h"

#include <atomic>

#include "shared/async/tasks.h"
#include "shared/logging/actions/action_logger.h"

namespace halvex::ui {

using logging::ActionLogger;
using logging::LoggedAction;

namespace {
constexpr const char* kActionText = "Read Flow";
}

// Starts at 1, which leaves 0 to states that were given no number. Two errors in a row get, say, 7
// and 8 and so compare unequal, even when they carry the same exception.
std::uint64_t nextFlowEmission() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

// Subscribing and reading wait until the shared pointer exists, because onRead calls
// shared_from_this, which throws inside a constructor. Subscribing comes first, so that events of
// the first read are heard.
std::shared_ptr<ReadFlowCubit> ReadFlowCubit::create(DeviceFlowServices services, ReadFlowParameters parameters) {
  std::shared_ptr<ReadFlowCubit> cubit(new ReadFlowCubit(std::move(services), std::move(parameters)));
  cubit->subscribe();
  fireAndForget(cubit->onRead());
  return cubit;
}

ReadFlowCubit::ReadFlowCubit(DeviceFlowServices services, ReadFlowParameters parameters)
    : DeviceFlowCubit(ReadyToRead{}, std::move(services)),
      parameters_(std::move(parameters)) {}

ReadFlowCubit::~ReadFlowCubit() { subscriptions_.cancelAll(); }

QCoro::Task<void> ReadFlowCubit::onRead() {
  // Keeps the cubit alive across the awaits, even if the screen lets go of it meanwhile.
  auto self = shared_from_this();
  ActionLogger::started(LoggedAction::readFlow, kActionText);
  actionOpen_ = true;
  services_.operationStatus->status = OperationStatus::started;
  emitState(ReadyToRead{});
  // onRead is also the retry, so a link from the attempt before may still be open.
  auto disconnecting = services_.deviceServices->disconnectFromDevice();
  co_await std::move(disconnecting);
  if (isClosed()) co_return;
  // The flag sits on the connector, which can outlive one flow, so the read sets it itself before
  // connecting.
  setNfcWriteOperation(services_.connector.get(), false);
  auto connecting = services_.deviceServices->connectToDevice(parameters_.correlationId, parameters_.workflow);
  auto connected = co_await std::move(connecting);
  if (connected.isError()) {
    co_await onException(*connected.errorResponse());
    co_return;
  }
  // A result without an error can still lack a device, or hold a null one; both count as a general
  // failure.
  if (!connected.successResponse() || !*connected.successResponse()) {
    co_await onException(generalDeviceFailure());
    co_return;
  }
  // The member serves the connection-lost report; the local keeps this run on its own device if a
  // retry replaces the member.
  device_ = *connected.successResponse();
  HalvexDevicePtr device = device_;

  if (parameters_.isReadAllowed) {
    auto checking = parameters_.isReadAllowed(services_.deviceServices, device);
    auto allowed = co_await std::move(checking);
    // There are three outcomes: an error is reported and the link closed, a plain false closes the
    // link without reporting an error, and true goes on to the read.
    if (!allowed.successResponse()) {
      // Into a local first: a conditional's temporary in an awaited call's arguments is not safe here.
      DeviceCommunicationError refusal = allowed.errorResponse() ? *allowed.errorResponse() : generalDeviceFailure();
      co_await onException(std::move(refusal));
    }
    if (!allowed.successResponse() || !*allowed.successResponse()) {
      auto closing = services_.deviceServices->disconnectFromDevice();
      co_await std::move(closing);
      co_return;
    }
  }

  std::optional<Result<DeviceConfiguration, DeviceCommunicationError>> read;
  // A custom read replaces the whole step: the property list, the read options and the behaviours
  // below are not handed to it.
  if (parameters_.customRead) {
    auto reading = parameters_.customRead(services_.connector, device);
    read.emplace(co_await std::move(reading));
  } else {
    std::vector<OnAfterCommunicationBehaviorPtr> behaviors{
        stateCheckBehavior(services_, device, flowCallbacks()),
        std::make_shared<DisconnectAfterReadBehavior>(services_.connector)};
    // An empty list that was given stays empty; just a missing one falls back to the profile.
    std::vector<DeviceProperty> properties =
        parameters_.properties ? *parameters_.properties : device->deviceProfile()->properties();
    ReadOptions options;
    options.correlationId = parameters_.correlationId;
    options.workflow = parameters_.workflow;
    auto reading = services_.deviceServices->readConfiguration(device, std::move(behaviors), std::move(properties), options);
    read.emplace(co_await std::move(reading));
  }
  if (read->isError()) {
    co_await onException(*read->errorResponse());
    co_return;
  }
  // Data that arrives after a pause or close is dropped, or the success would replace the pause
  // page.
  if (!read->successResponse() || isPaused() || isClosed()) co_return;
  auto notifying = services_.haptic->notifyUserSuccess();
  co_await std::move(notifying);
  // Asked again because the haptic call suspended the coroutine, and a cancel may have come in
  // between.
  if (isPaused() || isClosed()) co_return;
  emitState(ReadSuccess{device, *read->successResponse()});
  ActionLogger::completed(LoggedAction::readFlow, kActionText);
  actionOpen_ = false;
}

// Just reports the loss and leaves the state alone. Before the first successful connect there is
// no device yet, so the metadata is null.
void ReadFlowCubit::onConnectionLost() {
  submitConnectionLost(services_, parameters_.correlationId, device_ ? device_->metadata() : nullptr, HalvexDeviceOperation::read,
                       operationStart_, parameters_.workflow);
}

void ReadFlowCubit::onCommunicationStateChanged(CommunicationState communication) {
  // A block that comes once the read has ended must not turn its result into a pause, hence the
  // check for a read still under way.
  if (communication == CommunicationState::blockedAfterCompletion && isNfcConnector(services_.connector.get()) &&
      isReadyOrWorking()) {
    fireAndForget(onCancel());
  }
}

// Subscriptions go first, so that no event reaches a cubit being closed. Clearing actionOpen_
// keeps a second close from logging another cancellation.
void ReadFlowCubit::close() {
  subscriptions_.cancelAll();
  if (actionOpen_) ActionLogger::cancelled(LoggedAction::readFlow, kActionText);
  actionOpen_ = false;
  DeviceFlowCubit::close();
}

namespace IsReadAllowedFunctions {

// Answers true or an error, not a plain false. The serial number is compared first, so a device
// that differs in both is reported as the wrong device; the right device, unpowered where a
// powered one is expected, gives the power state error. Both devices and their metadata must be
// non-null.
QCoro::Task<Result<bool, DeviceCommunicationError>> checkSerialNumberAndPowerState(HalvexDevicePtr connected,
                                                                                  HalvexDevicePtr expected) {
  const auto& expectedMetadata = *expected->metadata();
  const auto& connectedMetadata = *connected->metadata();
  if (!(connectedMetadata.serialNumber() == expectedMetadata.serialNumber())) {
    co_return Result<bool, DeviceCommunicationError>::error(
        DeviceCommunicationError::of(DeviceWrongSerialNumberException(expectedMetadata.serialNumber().toString())));
  }
  if (connectedMetadata.isPowered() != expectedMetadata.isPowered()) {
    co_return Result<bool, DeviceCommunicationError>::error(DeviceCommunicationError::of(DeviceWrongPowerStateException()));
  }
  co_return Result<bool, DeviceCommunicationError>::success(true);
}

}  // namespace IsReadAllowedFunctions

}  // namespace halvex::ui
