#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "portwire_native/port_notification.h"
#include "shared/async/stream.h"

// The plug-in side of gateway discovery: port arrival and removal records of the USB native
// library, turned into a stream of gateway notifications.
namespace halvex::usb_plugin {

enum class BusType { usb = 0, ftdi = 1 };

// The plug-in's gateway types, in the application's order; each with its port filter.
enum class UsbGatewayType { ykn = 0, halvexLink = 1 };

struct UsbGatewayFilter {
  std::string vendorId;   // four hexadecimal digits, upper case as in hardware ids
  std::string productId;
  BusType busType;
};
// Build settings: the YKN gateway is an FTDI adapter (vendor 0403) with its own product id; the
// Zuzidud a composite device whose first interface is the port.
const UsbGatewayFilter& filterOf(UsbGatewayType type);

struct PluginUsbGateway {
  std::string friendlyName;
  std::string portName;
  std::string deviceIdPart;
  UsbGatewayType type;
  bool operator==(const PluginUsbGateway&) const = default;
};

struct PluginUsbGatewayChangeNotification {
  bool added;
  PluginUsbGateway gateway;
};

// Binds the notification-session exports.
class UsbSerialPortNotificationHandler {
public:
  static std::shared_ptr<UsbSerialPortNotificationHandler> create();
  // Null on failure (*error holds the Win32 code).
  void* createSession(uint32_t count, PortNotificationFilter* filters, int64_t nativePort, bool initialScan,
                      int32_t* error) const;
  void closeSession(void* session) const;

private:
  using CreateSession = void* (*)(uint32_t, PortNotificationFilter*, int64_t, int32_t, int32_t*);
  using CloseSession = void (*)(void*);
  CreateSession create_ = nullptr;
  CloseSession close_ = nullptr;
};

class UsbGatewayScannerPlugin {
public:
  // Binds the exports and hands the runtime over; std::logic_error when the hand-over failed.
  UsbGatewayScannerPlugin();
  // One native session per listener, from listen to cancel. A failed session creation ends the
  // stream with Win32Exception "UsbSerialPortNotificationCreateSendPortSession FAILED".
  Stream<PluginUsbGatewayChangeNotification> notifyChanges(std::vector<UsbGatewayType> types, bool initialScan) const;

private:
  std::shared_ptr<UsbSerialPortNotificationHandler> handler_;
};

}  // namespace halvex::usb_plugin
