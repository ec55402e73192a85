/*
 * Repeats a configuration write until it succeeds, the user cancels it or the attempts run out.
 * Success and cancellation hand back the write's own result, so the caller sees the original error
 * for a cancel. Once the attempts are used up, a new general error wraps the last failure.
 */
#include "ui/workflows/frame/retry_write_configuration_use_case.h"

#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::ui::workflows {

QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> RetryWriteConfigurationUseCase::execute(
    std::optional<CorrelationId> correlationId, HalvexDevicePtr device, std::shared_ptr<DeviceServices> services,
    PropertyToValueMap changes, std::string workflowId, std::shared_ptr<DeviceConnector> connector) {
  const auto log = logging::LoggerFactoryInstance::getLoggerByName("RetryWriteConfigurationUseCase");
  std::optional<DeviceCommunicationError> last;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    log->debug("Writing configuration to device. Attempt " + std::to_string(attempt));
    // Without the flow's connector there is nothing to hand the clean-up step.
    std::vector<OnAfterCommunicationBehaviorPtr> behaviors;
    // The list is built anew for each attempt because the call below moves it away; `changes` is
    // passed without a move, as a later attempt needs it again.
    if (connector) behaviors.push_back(std::make_shared<DisconnectAfterWriteBehavior>(connector, false));
    auto written = co_await services->writeConfiguration(correlationId, device, changes, std::move(behaviors), workflowId);
    if (written.isSuccess()) {
      log->debug("Successfully wrote configuration to device.");
      co_return written;
    }
    const auto error = *written.errorResponse();
    log->warning("Attempt " + std::to_string(attempt) + " failed to write configuration to device: " + error.toString());
    // Exactly a cancellation by the user, not a kind derived from it.
    if (typeid(error.exception()) == typeid(usb::UserCanceledCommunicationException)) co_return written;
    // Only the latest failure is kept. The code after the loop is reached only when each attempt
    // failed, so `last` is set there as long as `kAttempts` is at least 1.
    last = error;
  }
  const std::string message = "Failed to write configuration to device after 3 attempts.";
  log->error(message);
  co_return Result<PropertyToValueMap, DeviceCommunicationError>::error(
      DeviceCommunicationError::of(GeneralDeviceCommunicationException(message, last->pointer())));
}

}  // namespace halvex::ui::workflows
