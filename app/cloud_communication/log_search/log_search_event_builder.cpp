/*
 * Fills one log-search event from device metadata, platform attributes and thrown objects, and
 * maps device operations and exceptions to the ids the log search uses. The setters write into the
 * same event and return the builder, so a later call replaces what an earlier one wrote to the
 * same field. setException and setError share the exception fields, which makes their order matter
 * when they are combined with direct writes through fields().
 */
#include "cloud_communication/log_search/log_search_event_builder.h"

#include <ctime>

#include "application/log_search/nfc_link_state.h"
#include "shared/exceptions/halvex_exception.h"

namespace halvex::cloud {

std::string logSearchEventIdText(LogSearchEventId id) {
  switch (id) {
    case LogSearchEventId::nfcRead: return "NFC_READ";
    case LogSearchEventId::nfcWrite: return "NFC_WRITE";
    case LogSearchEventId::wiredRead: return "WIRED_READ";
    case LogSearchEventId::wiredWrite: return "WIRED_WRITE";
  }
  // Reached only by a value outside the enumeration. The switch has no default label, so a
  // compiler that checks enum switches can point out an id added without its text.
  return "";
}

// Reading over the wire gives wiredRead, whose text is "WIRED_READ". An operation other than read
// or write, or a transfer type other than wired or NFC, matches no line and throws.
LogSearchEventId LogSearchEventIdFactory::fromOperationAndTransferType(HalvexDeviceOperation operation,
                                                                       HalvexDeviceTransferType transferType) {
  const bool read = operation == HalvexDeviceOperation::read;
  const bool write = operation == HalvexDeviceOperation::write;
  const bool wired = transferType == HalvexDeviceTransferType::wired;
  const bool nfc = transferType == HalvexDeviceTransferType::nfc;
  if (read && wired) return LogSearchEventId::wiredRead;
  if (read && nfc) return LogSearchEventId::nfcRead;
  if (write && wired) return LogSearchEventId::wiredWrite;
  if (write && nfc) return LogSearchEventId::nfcWrite;
  throw std::invalid_argument("Unknown operation and transfer type combination");
}

LogSearchErrorId logSearchErrorIdOf(const std::exception_ptr& exception) {
  if (!exception) return LogSearchErrorId::unknown;
  try {
    // Rethrowing is the way to learn the type behind an exception_ptr; the exception does not
    // leave this function.
    std::rethrow_exception(exception);
  } catch (const HalvexException& e) {
    return e.logSearchErrorId().value_or(LogSearchErrorId::unknown);
  } catch (...) {
  }
  return LogSearchErrorId::unknown;
}

LocalTimestamp localTimestampOf(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  // localtime_r fills the caller's struct instead of a buffer shared by the process, so calls on
  // several threads do not overwrite each other's result.
  localtime_r(&seconds, &local);
  // tm_gmtoff counts seconds east of UTC at that moment, daylight saving included: 7200 becomes
  // 120 minutes, and -12600 becomes -210.
  return {time, std::chrono::minutes(local.tm_gmtoff / 60)};
}

LogSearchEventBuilder& LogSearchEventBuilder::setCorrelationId(const std::optional<CorrelationId>& id) {
  event_.correlationId = id ? std::optional<std::string>(id->value()) : std::nullopt;
  return *this;
}

LogSearchEventBuilder& LogSearchEventBuilder::addDeviceMetadata(const DeviceMetadata& metadata) {
  event_.deviceType = metadata.deviceType();
  event_.serialNumber = metadata.serialNumber().representation();
  // Only the assets origin counts as built in; any other origin is filed as external storage.
  event_.deviceProfileSource = metadata.deviceProfileOrigin() == DeviceProfileOrigin::assets
                                   ? DeviceProfileSource::builtIn
                                   : DeviceProfileSource::externalStorage;
  if (const auto& version = metadata.deviceVersion()) {
    event_.deviceHeaderVersion = version->headerVersionHex();
    event_.deviceDataVersion = version->dataVersionHex();
  } else {
    event_.deviceHeaderVersion.reset();
    event_.deviceDataVersion.reset();
  }
  if (const auto& firmware = metadata.firmwareVersion()) event_.deviceFirmware = firmware->toString();
  // Reset first, so metadata without a chip type leaves no value from an earlier call.
  event_.nfcType.reset();
  if (const auto chip = metadata.chipType()) {
    switch (*chip) {
      case DeviceChipType::ams: event_.nfcType = NfcType::ams; break;
      case DeviceChipType::panasonic: event_.nfcType = NfcType::panasonic; break;
      case DeviceChipType::nxp: event_.nfcType = NfcType::nxp; break;
    }
  }
  // Only some kinds of metadata carry an NFC link state. For the others the cast gives null and
  // both link fields are cleared.
  const auto* link = dynamic_cast<const HasNfcLinkState*>(&metadata);
  event_.qvTunnelState = link ? std::optional<QvTunnelState>(link->nfcLinkState().qvTunnelState) : std::nullopt;
  event_.nfcProtocolVersion = link ? std::optional<std::int64_t>(link->nfcLinkState().nfcProtocolVersion) : std::nullopt;
  return *this;
}

LogSearchEventBuilder& LogSearchEventBuilder::setEventTimestamp(LocalTimestamp timestamp) {
  event_.eventTimestamp = timestamp;
  return *this;
}

LogSearchEventBuilder& LogSearchEventBuilder::setPlatformInfo(
    const std::map<PlatformAttribute, std::string>& infos) {
  // An attribute the platform did not supply becomes an empty optional, which also clears an
  // earlier value.
  const auto value = [&](PlatformAttribute attribute) -> std::optional<std::string> {
    const auto it = infos.find(attribute);
    return it == infos.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  event_.installationSource = value(PlatformAttribute::installationSource);
  event_.brand = value(PlatformAttribute::brand);
  event_.model = value(PlatformAttribute::model);
  event_.device = value(PlatformAttribute::device);
  event_.manufacturer = value(PlatformAttribute::manufacturer);
  event_.sdkVersion = value(PlatformAttribute::sdkVersion);
  // The system version falls back to an empty text, where the other attributes stay absent.
  event_.osVersion = value(PlatformAttribute::operatingSystemVersion).value_or("");
  return *this;
}

LogSearchEventBuilder& LogSearchEventBuilder::setAppVersion(std::string version) {
  event_.appVersion = std::move(version);
  return *this;
}

LogSearchEventBuilder& LogSearchEventBuilder::setBluetoothGatewayAddress() { return *this; }

LogSearchEventBuilder& LogSearchEventBuilder::setException(const std::exception_ptr& exception,
                                                           std::optional<std::string> stackTrace) {
  // Clearing comes first so that a message or root cause of an earlier exception cannot be mixed
  // with the new one. The stack trace is replaced even when there is no exception.
  event_.exceptionClass.reset();
  event_.exceptionMessage.reset();
  event_.rootExceptionClassName.reset();
  event_.rootExceptionMessage.reset();
  event_.rootExceptionStackTrace = std::move(stackTrace);
  if (!exception) return *this;
  event_.exceptionClass = thrownTypeName(exception);
  try {
    // Handlers are tried in order, so the one for HalvexException stands first: it alone can
    // supply a root cause. Something thrown that is neither kind keeps its type name but gets no
    // message.
    std::rethrow_exception(exception);
  } catch (const HalvexException& e) {
    event_.exceptionMessage = e.message();
    if (e.rootCause()) {
      event_.rootExceptionClassName = thrownTypeName(e.rootCause());
      event_.rootExceptionMessage = describeThrown(e.rootCause());
    }
  } catch (const std::exception& e) {
    event_.exceptionMessage = std::string(e.what());
  } catch (...) {
  }
  return *this;
}

LogSearchEventBuilder& LogSearchEventBuilder::setError(const std::exception_ptr& error, std::string message,
                                                       std::optional<std::string> stackTrace) {
  try {
    // The rethrow only serves to reach the wrapped error. With no error, or one that is not a
    // HalvexError, the root class and message stay as they were.
    if (error) std::rethrow_exception(error);
  } catch (const HalvexError& e) {
    event_.rootExceptionClassName = thrownTypeName(e.previousError());
    event_.rootExceptionMessage = describeThrown(e.previousError());
  } catch (...) {
  }
  event_.rootExceptionStackTrace = std::move(stackTrace);
  event_.exceptionClass = thrownTypeName(error);
  event_.exceptionMessage = std::move(message);
  return *this;
}

}  // namespace halvex::cloud
