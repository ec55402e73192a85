#pragma once
#include <memory>

#include <QCoro/QCoroTask>

#include "device_communication/connectivity/usb/usb_gateway.h"
#include "shared/logging/logger_factory_instance.h"
#include "usb_plugin/win32_exception.h"
#include "usb_plugin/ykn_serial_channel.h"

namespace halvex::usb {

using usb_plugin::BaudRate;
using Bytes = std::vector<uint8_t>;

// The bus state as the bus client needs it to tell a collision from a foreign master.
struct QvBusState {
  bool busLevelOk = false;
  bool comBreak = false;
  bool busActivity = false;
  bool operator==(const QvBusState&) const = default;
};

// The serial channel of one gateway as the rest of the application uses it: the channel's native
// failures become USB exceptions (gateway lost, gateway unavailable, general USB failure with the
// Win32 code), and a read that got no answer becomes ConnectionToDeviceLostException (time-out)
// or BusCollisionException (line error).
class YknSerialChannelWrapper {
public:
  explicit YknSerialChannelWrapper(UsbGateway gateway);

  QCoro::Task<void> open(BaudRate rate);
  QCoro::Task<void> change(BaudRate rate, bool masterMode = true);
  QCoro::Task<void> sendPacket(Bytes bytes);
  // The bytes of the answer telegram (check bytes not yet verified).
  QCoro::Task<Bytes> readPacket();
  QCoro::Task<QvBusState> getQvBusState();  // listens 850 ms
  QCoro::Task<void> close();

  BaudRate baudRate() const;
  bool isOpen() const { return channel_->isOpen(); }
  const UsbGateway& gateway() const { return gateway_; }

  enum class Operation { open, change, getQvBusState, close, sendPacket, readPacket };
  // The application's exception for a native failure: codes 2 and 22 lose the gateway, 5 makes
  // it unavailable (lost while sending or reading), any other code is a general USB failure.
  static std::exception_ptr usbExceptionFor(Operation operation, const usb_plugin::Win32Exception& failure);

private:
  [[noreturn]] void rethrowMapped(Operation operation, std::exception_ptr error) const;

  UsbGateway gateway_;
  logging::LoggerPtr logger_;
  std::unique_ptr<usb_plugin::YknSerialChannel> channel_;
};

}  // namespace halvex::usb
