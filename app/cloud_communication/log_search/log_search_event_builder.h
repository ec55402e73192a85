#pragma once
#include <chrono>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "application/log_search/log_search_event_dto.h"
#include "domain/device/correlation_id.h"
#include "domain/device/device_metadata.h"
#include "domain/device/device_operation.h"
#include "shared/platform_information/platform_information_provider.h"

namespace halvex::cloud {

// The event ids of the four device operations.
enum class LogSearchEventId { nfcRead, nfcWrite, wiredRead, wiredWrite };
std::string logSearchEventIdText(LogSearchEventId id);  // "NFC_READ", ...

namespace LogSearchEventIdFactory {
// std::invalid_argument "Unknown operation and transfer type combination" for any other pair.
LogSearchEventId fromOperationAndTransferType(HalvexDeviceOperation operation, HalvexDeviceTransferType transferType);
}  // namespace LogSearchEventIdFactory

// The error id an exception files under: its own when it carries one, else unknown.
LogSearchErrorId logSearchErrorIdOf(const std::exception_ptr& exception);

// Collects the fields of one log-search event.
class LogSearchEventBuilder {
public:
  explicit LogSearchEventBuilder(std::string eventId) { event_.eventId = std::move(eventId); }

  LogSearchEventBuilder& setCorrelationId(const std::optional<CorrelationId>& id);
  LogSearchEventBuilder& addDeviceMetadata(const DeviceMetadata& metadata);
  LogSearchEventBuilder& setEventTimestamp(LocalTimestamp timestamp);
  LogSearchEventBuilder& setPlatformInfo(const std::map<PlatformAttribute, std::string>& infos);
  LogSearchEventBuilder& setAppVersion(std::string version);
  // This system has no Bluetooth converter address: always none.
  LogSearchEventBuilder& setBluetoothGatewayAddress();
  // Exception fields from a thrown object (none clears them) and the stack trace.
  LogSearchEventBuilder& setException(const std::exception_ptr& exception, std::optional<std::string> stackTrace);
  // For the errors of the global error handling: the wrapped error is the root.
  LogSearchEventBuilder& setError(const std::exception_ptr& error, std::string message,
                                  std::optional<std::string> stackTrace);

  LogSearchEventDto& fields() { return event_; }
  LogSearchEventDto build() const { return event_; }

private:
  LogSearchEventDto event_;
};

// A local time stamp of a moment of the system clock (the log search shows local times).
LocalTimestamp localTimestampOf(std::chrono::system_clock::time_point time);

}  // namespace halvex::cloud
