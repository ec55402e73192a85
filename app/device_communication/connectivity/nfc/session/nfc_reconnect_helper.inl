#pragma once
// Template part of nfc_tag_manager.h.
#include "device_communication/device/exceptions/device_communication_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::nfc::NfcReconnectHelper {

template <typename T>
QCoro::Task<T> executeWithReconnect(NfcTagManager& tagManager, std::function<QCoro::Task<T>()> action,
                                    std::function<bool(const std::exception_ptr&)> reconnectRule) {
  const auto logger = logging::LoggerFactoryInstance::getLoggerByName("NfcReconnectHelper");
  for (int attempt = 1;; ++attempt) {
    std::exception_ptr failure;
    try {
      if constexpr (std::is_void_v<T>) {
        co_await action();
        if (attempt > 1) logger->debug("NFC command succeeded after {Attempt}/{Attempts} attempts", {std::to_string(attempt), std::to_string(kAttempts)});
        co_return;
      } else {
        T result = co_await action();
        if (attempt > 1) logger->debug("NFC command succeeded after {Attempt}/{Attempts} attempts", {std::to_string(attempt), std::to_string(kAttempts)});
        co_return result;
      }
    } catch (const DeviceCommunicationException& e) {
      failure = std::current_exception();
      if (!reconnectRule || !reconnectRule(failure) || attempt == kAttempts) throw;
      logger->warning("Failed NFC command attempt {Attempt}/{Attempts} with error: {Error}",
                      {std::to_string(attempt), std::to_string(kAttempts), e.toString()});
    }
    logger->info("Trying to reconnect silently...");
    try {
      co_await tagManager.reconnect();
    } catch (const NfcDeviceCommunicationException&) {
      throw NfcTagLostException("NFC tag lost during reconnect attempt.");
    }
    logger->info("Reconnected successfully. Retrying command...");
  }
}

}  // namespace halvex::nfc::NfcReconnectHelper
