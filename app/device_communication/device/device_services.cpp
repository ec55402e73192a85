/*
 * Runs connect, read, write and disconnect as coroutines over one connector and turns link
 * failures into error results or, for disconnect, a log entry. Connect, read and write each open a
 * Frame, which holds the wake lock and the start time. Read and write then run the caller's
 * behaviors after the device I/O and send their statistics without waiting for them. Failures of
 * these three go through reportFailure, which lets the connector translate the error before the
 * caller gets it.
 */
#include "device_communication/device/device_services.h"

#include "application/use_cases/device/log_device_property_to_value_use_case.h"
#include "shared/async/clock.h"
#include "shared/async/tasks.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/actions/action_logger.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {

QCoro::Task<void> DisconnectAfterReadBehavior::execute() { co_await connector_->onAfterRead(); }

QCoro::Task<void> DisconnectAfterWriteBehavior::execute() { co_await connector_->onAfterWrite(flag_); }

DeviceStateAfterCommunicationValidAfterReadBehavior::DeviceStateAfterCommunicationValidAfterReadBehavior(
    HalvexDevicePtr device, std::shared_ptr<DeviceConnector> connector, Stream<ConnectionState> connectionStates,
    std::function<void()> onConnectionLost, std::function<void()> onReapproach, std::function<void()> onReconnected)
    : device_(std::move(device)),
      connector_(std::move(connector)),
      connectionStates_(std::move(connectionStates)),
      onConnectionLost_(std::move(onConnectionLost)),
      onReapproach_(std::move(onReapproach)),
      onReconnected_(std::move(onReconnected)) {}

// The answer of check() is dropped, so it cannot change the outcome of the read.
QCoro::Task<void> DeviceStateAfterCommunicationValidAfterReadBehavior::execute() { co_await check(); }

QCoro::Task<bool> DeviceStateAfterCommunicationValidAfterReadBehavior::check() { co_return false; }

// Timing, the event timestamp and the wake lock of one operation; the wake lock is requested
// again when the frame ends, on every path.
struct DeviceServices::Frame {
  Frame(const DeviceServicesDependencies& d, const std::string& step) : wakelock(d.wakelockService) {
    logging::ActionLogger::step(step);
    started = Clock::current().now();
    timestamp = started;
    // Comes last in the constructor: if an earlier step throws, the destructor does not run, and
    // no request is left without its release.
    wakelock->requestWakelock(true);
  }
  // Also runs when an exception outside the device family leaves the coroutine, so the release
  // needs no code in the operations.
  ~Frame() { wakelock->requestWakelock(false); }
  std::chrono::microseconds elapsed() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::current().now() - started);
  }
  // Truncates to whole milliseconds: 1999 microseconds become 1.
  std::chrono::milliseconds elapsedMs() const { return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed()); }

  // A shared owner of its own, so the service still exists when the destructor makes its request.
  std::shared_ptr<WakelockService> wakelock;
  Clock::TimePoint started;
  Clock::TimePoint timestamp;
};

DeviceServices::DeviceServices(DeviceServicesDependencies dependencies) : d_(std::move(dependencies)) {
  if (!d_.logger) d_.logger = logging::LoggerFactoryInstance::getLogger<DeviceServices>();
}

// Leaves the last two dependencies null: the constructor then fetches the logger, and
// operationCount falls back to the caller's figures. The initializers are positional and must keep
// the member order of DeviceServicesDependencies.
DeviceServices DeviceServices::withConnector(std::shared_ptr<DeviceConnector> connector) {
  auto locator = ioc::serviceLocator();
  return DeviceServices({std::move(connector), locator->get<cloud::LogSearchEventsService>(),
                         locator->get<DeviceDataService>(), locator->get<WakelockService>(),
                         locator->get<DebugDataService>(), nullptr, nullptr});
}

// Prefers the last logged performance metric over the caller's own count and duration. The
// fallbacks apply as a pair when the provider, its last logger or that logger's metric is absent,
// so the two numbers come from one source.
std::pair<int, std::chrono::microseconds> DeviceServices::operationCount(int fallbackCount,
                                                                         std::chrono::microseconds fallbackDuration) const {
  if (d_.performanceMetrics)
    if (auto last = d_.performanceMetrics->lastLogger())
      if (auto metric = last->getLastLoggedMetric()) return {metric->numberOfDataPoints, metric->totalDuration()};
  return {fallbackCount, fallbackDuration};
}

// The frame is taken by reference, so callers must await this task while their Frame is alive. The
// other arguments are taken by value and stay valid across the suspension.
QCoro::Task<DeviceCommunicationError> DeviceServices::reportFailure(std::string what, DeviceCommunicationError error,
                                                                    Frame& frame, std::optional<CorrelationId> correlationId,
                                                                    DeviceMetadataPtr metadata, HalvexDeviceOperation operation,
                                                                    std::optional<std::string> workflow) {
  // Logs the error as it was caught; the event and the caller get the connector's translation of
  // it.
  d_.logger->error(what + " failed with {Error}", {error.toString()});
  auto reported = co_await d_.deviceConnector->onException(error);
  // The elapsed time is taken here, after onException has finished, so it includes the connector's
  // handling of the error.
  fireAndForget(d_.logSearchEventsService->submitFailedOperation(std::move(correlationId), std::move(metadata), reported.pointer(),
                                                                 operation, frame.elapsedMs(), frame.timestamp, "",
                                                                 d_.deviceConnector->transferType(), std::move(workflow)));
  co_return reported;
}

QCoro::Task<Result<HalvexDevicePtr, DeviceCommunicationError>> DeviceServices::connectToDevice(
    std::optional<CorrelationId> correlationId, std::optional<std::string> workflow) {
  using R = Result<HalvexDevicePtr, DeviceCommunicationError>;
  Frame frame(d_, "Connecting to device ");
  // Declared after the frame and therefore destroyed before it, which keeps the reference valid.
  // It logs on success and failure alike; on failure the time includes the reporting.
  struct TimingLog {
    const Frame& frame;
    const logging::Logger& logger;
    ~TimingLog() { logger.info("Connection to device took {Milliseconds}ms", {std::to_string(frame.elapsed().count() / 1000)}); }
  } timing{frame, *d_.logger};
  // Carries the error out of the handler, because C++ forbids co_await inside a catch block and
  // reportFailure has to be awaited.
  std::optional<DeviceCommunicationError> failure;
  try {
    auto device = co_await d_.deviceConnector->connect();
    d_.logger->info("Successfully created device gateway {Device}", {device->toString()});
    co_return R::success(std::move(device));
  } catch (const DeviceCommunicationException&) {
    failure = DeviceCommunicationError::fromCurrent();
  }
  // Locals, not expressions, go into the awaited call: GCC 12 mishandles temporaries there.
  CorrelationId eventId = correlationId ? *correlationId : CorrelationId::createRandom();
  auto reported = co_await reportFailure("Creating device gateway", *failure, frame, eventId, nullptr,
                                         HalvexDeviceOperation::read, workflow);
  co_return R::error(std::move(reported));
}

QCoro::Task<Result<DeviceConfiguration, DeviceCommunicationError>> DeviceServices::readConfiguration(
    HalvexDevicePtr device, std::vector<OnAfterCommunicationBehaviorPtr> behaviors, std::vector<DeviceProperty> properties,
    ReadOptions options) {
  using R = Result<DeviceConfiguration, DeviceCommunicationError>;
  Frame frame(d_, "Reading device configuration");
  std::optional<DeviceCommunicationError> failure;
  try {
    auto configuration = co_await device->readConfiguration(properties);
    // Taken before the behaviors run, so a disconnect among them does not count as reading time.
    const auto duration = frame.elapsed();
    LogDevicePropertyToValueUseCase(d_.logger, configuration.propertyToValue()).execute();
    // Behaviors run one after another in the given order. A device exception from one of them
    // turns the whole read into an error, although the values were already read.
    for (const auto& behavior : behaviors) co_await behavior->execute();
    d_.debugDataService->updateDeviceInfo(configuration);
    if (!options.isWriteFlow) {
      auto [count, time] = operationCount(static_cast<int>(configuration.propertyToValue().size()), duration);
      d_.debugDataService->updateOperationDuration(count, time);
    }
    // Guards the publication below as well: with the event suppressed, nothing is published,
    // whatever publishedByWrite says.
    if (!options.suppressLogSearchEvent) {
      // Without a correlation id from the caller, the event uses the one of the configuration just
      // read.
      fireAndForget(d_.logSearchEventsService->submitSuccessfulOperation(
          options.workflow, options.correlationId ? *options.correlationId : configuration.correlationId(), device->metadata(),
          HalvexDeviceOperation::read, std::chrono::duration_cast<std::chrono::milliseconds>(duration), frame.timestamp,
          d_.deviceConnector->transferType()));
      if (!options.publishedByWrite) fireAndForget(d_.deviceDataService->publishDeviceData(configuration));
    }
    // Data points that are not on the device answer their default.
    auto values = configuration.propertyToValue();
    // Works on a copy after logging and publishing, so the filled-in values reach only the caller.
    // A property with a default of its own gets that; otherwise the type decides.
    for (const auto& property : properties) {
      if (property.propertyAccessMode != PropertyAccessMode::notOnDevice) continue;
      if (property.defaultValue) {
        values.set(property, *property.defaultValue);
      } else if (property.type == PropertyType::string || property.type == PropertyType::serial) {
        values.set(property, StringPropertyValue{""});
      } else {
        values.set(property, NumberPropertyValue{2.0});
      }
    }
    co_return R::success(configuration.copyWithNewPropertyToValue(std::move(values)));
  } catch (const DeviceCommunicationException&) {
    failure = DeviceCommunicationError::fromCurrent();
  }
  auto reported = co_await reportFailure("Reading device configuration", *failure, frame, options.correlationId,
                                         device->metadata(), HalvexDeviceOperation::read, options.workflow);
  co_return R::error(std::move(reported));
}

QCoro::Task<Result<PropertyToValueMap, DeviceCommunicationError>> DeviceServices::writeConfiguration(
    std::optional<CorrelationId> correlationId, HalvexDevicePtr device, PropertyToValueMap values,
    std::vector<OnAfterCommunicationBehaviorPtr> behaviors, std::optional<std::string> workflow, bool suppressLogSearchEvent) {
  using R = Result<PropertyToValueMap, DeviceCommunicationError>;
  Frame frame(d_, "Writing device configuration");
  PropertyToValueMap toWrite, asideValues;
  // Splits off the values the device does not hold. Of three values with one notOnDevice, two go
  // to the device and the third is only added to the result.
  for (const auto& [property, value] : values)
    (property.propertyAccessMode == PropertyAccessMode::notOnDevice ? asideValues : toWrite).set(property, value);
  // With nothing for the device, the input comes back as a success before any I/O; the behaviors
  // do not run and no event is sent.
  if (toWrite.empty()) co_return R::success(std::move(values));
  std::optional<DeviceCommunicationError> failure;
  try {
    auto written = co_await device->writeConfiguration(toWrite);
    // Merged before logging and counting, so the fallback count covers these values too: two
    // written and one set aside give 3.
    for (const auto& [property, value] : asideValues) written.set(property, value);
    const auto duration = frame.elapsed();
    LogDevicePropertyToValueUseCase(d_.logger, written).execute();
    for (const auto& behavior : behaviors) co_await behavior->execute();
    auto [count, time] = operationCount(static_cast<int>(written.size()), duration);
    d_.debugDataService->updateOperationDuration(count, time, workflow);
    if (!suppressLogSearchEvent)
      fireAndForget(d_.logSearchEventsService->submitSuccessfulOperation(
          workflow, correlationId, device->metadata(), HalvexDeviceOperation::write,
          std::chrono::duration_cast<std::chrono::milliseconds>(duration), frame.timestamp, d_.deviceConnector->transferType()));
    co_return R::success(std::move(written));
  } catch (const DeviceCommunicationException&) {
    failure = DeviceCommunicationError::fromCurrent();
  }
  auto reported = co_await reportFailure("Writing device configuration", *failure, frame, correlationId, device->metadata(),
                                         HalvexDeviceOperation::write, workflow);
  co_return R::error(std::move(reported));
}

// A link failure is logged and not returned, so callers cannot tell it from a successful
// disconnect. Other exceptions still reach them.
QCoro::Task<void> DeviceServices::disconnectFromDevice() {
  std::optional<DeviceCommunicationError> failure;
  try {
    co_await d_.deviceConnector->disconnect();
    d_.logger->info("Successfully disconnected from the device");
  } catch (const DeviceCommunicationException&) {
    failure = DeviceCommunicationError::fromCurrent();
  }
  if (failure) d_.logger->error("Disconnecting from the device failed with {Error}", {failure->toString()});
}

}  // namespace halvex
