/*
 * Lets bus code that knows only QvBusLink work with a serial channel facade, whose ownership the
 * link shares.
 */
#pragma once
#include <memory>

#include "device_communication/connectivity/usb/qv_bus/qv_bus_link.h"
#include "device_communication/connectivity/usb/ykn_serial_channel_wrapper.h"

namespace halvex::usb {

// The bus side's view of a gateway's serial channel facade.
class YknSerialChannelLink final : public QvBusLink {
public:
  // The wrapper must not be null: the link operations dereference it without a check.
  explicit YknSerialChannelLink(std::shared_ptr<YknSerialChannelWrapper> wrapper) : wrapper_(std::move(wrapper)) {}

  QCoro::Task<void> sendPacket(std::vector<uint8_t> telegram) override;
  QCoro::Task<std::vector<uint8_t>> readPacket() override;
  QCoro::Task<bool> isForeignBusMasterActive(std::chrono::milliseconds listenTime) override;
  QCoro::Task<void> change(BaudRate rate, bool masterMode = true) override;
  // Asked from the facade each time, so the link holds no copy that could go stale after change().
  BaudRate baudRate() const override { return wrapper_->baudRate(); }

  const std::shared_ptr<YknSerialChannelWrapper>& wrapper() const { return wrapper_; }

private:
  std::shared_ptr<YknSerialChannelWrapper> wrapper_;
};

}  // namespace halvex::usb
