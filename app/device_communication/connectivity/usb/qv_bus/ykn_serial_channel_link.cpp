/*
 * Forwards the bus link operations to the gateway's serial channel facade. Each coroutine first
 * copies the shared pointer into its own frame, so the facade outlives the call even if the link
 * is destroyed while it is suspended.
 */
#include "device_communication/connectivity/usb/qv_bus/ykn_serial_channel_link.h"

namespace halvex::usb {

QCoro::Task<void> YknSerialChannelLink::sendPacket(std::vector<uint8_t> telegram) {
  auto wrapper = wrapper_;
  co_await wrapper->sendPacket(std::move(telegram));
}

QCoro::Task<std::vector<uint8_t>> YknSerialChannelLink::readPacket() {
  auto wrapper = wrapper_;
  co_return co_await wrapper->readPacket();
}

QCoro::Task<bool> YknSerialChannelLink::isForeignBusMasterActive(std::chrono::milliseconds) {
  // The facade listens for its fixed 850 ms, the time the bus client asks for.
  auto wrapper = wrapper_;
  const auto state = co_await wrapper->getQvBusState();
  // Activity counts as a foreign master only while the level is good and there is no break.
  co_return state.busLevelOk && !state.comBreak && state.busActivity;
}

QCoro::Task<void> YknSerialChannelLink::change(BaudRate rate, bool masterMode) {
  auto wrapper = wrapper_;
  co_await wrapper->change(rate, masterMode);
}

}  // namespace halvex::usb
