/*
 * Turns port notifications of the USB native library into a stream of gateway changes. Each
 * listener gets its own receive port and native session: the requested gateway types become port
 * filters, the library posts record addresses to the port, and each accepted record is copied into
 * a notification. The tag given to a filter is its index in the requested types, and it is what
 * maps a record back to its type. Cancelling the subscription closes the session and then the
 * port.
 */
#include "usb_plugin/usb_gateway_scanner_plugin.h"

#include <stdexcept>

#include "platform/utf16.h"
#include "shared/qv_bus/gateway_usb_ids.h"
#include "shared/async/native_ports.h"
#include "usb_plugin/plugin_native_api.h"
#include "usb_plugin/win32_exception.h"

namespace halvex::usb_plugin {

const UsbGatewayFilter& filterOf(UsbGatewayType type) {
  using namespace gateway_usb_ids;
  static const UsbGatewayFilter ykn{kYknVendorId, kYknProductId, BusType::ftdi};
  static const UsbGatewayFilter zuzidud{kZuzidudVendorId, kZuzidudProductId, BusType::usb};
  // Any type other than ykn gets the second filter, so a new enum value needs its own branch here.
  return type == UsbGatewayType::ykn ? ykn : zuzidud;
}

std::shared_ptr<UsbSerialPortNotificationHandler> UsbSerialPortNotificationHandler::create() {
  auto handler = std::make_shared<UsbSerialPortNotificationHandler>();
  auto& lib = pluginNativeApi();
  handler->create_ = lib.function<CreateSession>("UsbSerialPortNotificationCreateSendPortSession");
  handler->close_ = lib.function<CloseSession>("UsbSerialPortNotificationCloseSession");
  // Bound so that they must exist; the application does not scan on its own.
  lib.function<void*>("UsbSerialPortScanQuery");
  lib.function<void*>("UsbSerialPortScanFree");
  return handler;
}

void* UsbSerialPortNotificationHandler::createSession(uint32_t count, PortNotificationFilter* filters, int64_t nativePort,
                                                      bool initialScan, int32_t* error) const {
  return create_(count, filters, nativePort, initialScan ? 1 : 0, error);
}

void UsbSerialPortNotificationHandler::closeSession(void* session) const { close_(session); }

// The exports are bound before the hand-over is checked, so a missing export is reported first.
UsbGatewayScannerPlugin::UsbGatewayScannerPlugin() : handler_(UsbSerialPortNotificationHandler::create()) {
  if (!GlobalInitializer::runtimeApiInitialized())
    throw std::logic_error("Unsupported operation: the runtime API is not initialized");
}

namespace {
struct ListeningSession {
  ReceivePort port;
  void* session = nullptr;
};

std::string text(const char16_t* value) { return value ? platform::utf16ToUtf8(value) : std::string(); }
}  // namespace

Stream<PluginUsbGatewayChangeNotification> UsbGatewayScannerPlugin::notifyChanges(std::vector<UsbGatewayType> types,
                                                                                  bool initialScan) const {
  // The stream holds the handler itself rather than this object, so it may be listened to after
  // the plug-in object is gone.
  auto handler = handler_;
  return Stream<PluginUsbGatewayChangeNotification>([handler, types, initialScan](
                                                        StreamObserver<PluginUsbGatewayChangeNotification> observer) {
    auto listening = std::make_shared<ListeningSession>();
    listening->port.listen([observer, types](Message message) {
      const auto* list = std::any_cast<NativeUint64List>(&message);
      // The message carries the address of a native record as its first number; an empty list or a
      // zero address has nothing to read.
      if (list == nullptr || list->values().empty() || list->values()[0] == 0) return;
      // The record stays valid while the message is held; its texts are copied here.
      const auto* record = reinterpret_cast<const PortNotificationData*>(static_cast<uintptr_t>(list->values()[0]));
      // The tag indexes types below, so one outside the list is dropped. With two types only 0 and
      // 1 pass.
      if (record->tag < 0 || static_cast<size_t>(record->tag) >= types.size()) return;
      observer.onData({record->event == 1, {text(record->friendlyName), text(record->portName),
                                            text(record->deviceIdPart), types[static_cast<size_t>(record->tag)]}});
    });
    std::vector<std::u16string> texts;
    std::vector<PortNotificationFilter> filters;
    // The filters point into these strings. Without the reserve a growing vector would move them,
    // and short strings keep their characters inside the object, so earlier pointers would dangle.
    texts.reserve(types.size() * 2);
    for (size_t i = 0; i < types.size(); ++i) {
      const UsbGatewayFilter& filter = filterOf(types[i]);
      texts.push_back(platform::utf8ToUtf16(filter.vendorId));
      texts.push_back(platform::utf8ToUtf16(filter.productId));
      // For the second type i is 1: its vendor is texts[2], its product texts[3] and its tag 1.
      filters.push_back({texts[2 * i].c_str(), texts[2 * i + 1].c_str(), static_cast<int32_t>(filter.busType),
                         static_cast<int32_t>(i)});
    }
    int32_t error = 0;
    listening->session = handler->createSession(static_cast<uint32_t>(filters.size()), filters.data(),
                                                NativePorts::nativePort(listening->port), initialScan, &error);
    // Without a session nothing will ever be posted, so the port is closed, the error and the end
    // are reported, and an empty subscription is returned.
    if (listening->session == nullptr) {
      listening->port.close();
      if (observer.onError)
        observer.onError(std::make_exception_ptr(Win32Exception("UsbSerialPortNotificationCreateSendPortSession FAILED", error)));
      if (observer.onDone) observer.onDone();
      return Subscription();
    }
    return Subscription([listening, handler] {
      // The session ends before its port closes, so the library is not left posting to a closed
      // port. Clearing the pointer keeps a second run from closing the session twice.
      if (listening->session != nullptr) handler->closeSession(listening->session);
      listening->session = nullptr;
      listening->port.close();
    });
  });
}

}  // namespace halvex::usb_plugin
