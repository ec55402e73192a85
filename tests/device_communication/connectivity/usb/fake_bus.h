#pragma once
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "device_communication/connectivity/usb/qv_bus/qv_bus_client.h"
#include "device_communication/connectivity/usb/qv_bus/qv_bus_link.h"
#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "domain/device/serial_number.h"
#include "shared/async/tasks.h"
#include "shared/qv_bus/qv_op_codes.h"

namespace halvex::test {

// A bus line behind a gateway, at the level of requests: devices answer the identification
// commands at their address and speed; a broadcast address assignment moves a device.
class FakeBus : public usb::QvBusClient, public usb::QvBusLink {
public:
  struct Device {
    SerialNumber serialNumber;
    std::string type;
    usb::AddressMode address = usb::AddressMode::pp;
    usb::BaudRate baudRate = usb::BaudRate::cbr_38400;
    bool collides = false;  // two talkers at this address: a line error
    bool garbled = false;   // two talkers at this address: answers with bad check bytes
    std::vector<int> unanswered{};  // op codes the device stays silent to
  };
  std::vector<Device> devices;
  std::vector<std::pair<usb::QvRequest, usb::BaudRate>> requests;
  std::vector<usb::BaudRate> speedChanges;
  usb::BaudRate rate = usb::BaudRate::cbr_38400;
  std::exception_ptr failure;  // thrown for every request to a present device
  bool suspend = true;  // answer on a later turn of the event loop, as a real link does
  std::function<void(const usb::QvRequest&)> onRequest;  // called as each request arrives

  QCoro::Task<usb::QvResponse> invoke(usb::QvRequest request, int) override {
    requests.emplace_back(request, rate);
    if (onRequest) onRequest(request);
    if (suspend) co_await delay(std::chrono::milliseconds(0));
    co_return answer(request);
  }
  QCoro::Task<void> sendPacket(std::vector<uint8_t>) override { co_return; }
  QCoro::Task<std::vector<uint8_t>> readPacket() override { co_return std::vector<uint8_t>{}; }
  QCoro::Task<bool> isForeignBusMasterActive(std::chrono::milliseconds) override { co_return false; }
  QCoro::Task<void> change(usb::BaudRate r, bool) override {
    rate = r;
    speedChanges.push_back(r);
    co_return;
  }
  usb::BaudRate baudRate() const override { return rate; }

  size_t countOf(int opCode) const {
    size_t n = 0;
    for (auto& [r, b] : requests) n += r.operation.opCode == opCode;
    return n;
  }

private:
  usb::QvResponse answer(const usb::QvRequest& request) {
    const int op = static_cast<int>(request.operation.opCode);
    if (request.addressMode == usb::AddressMode::broadcast) {
      if (op == usb::QvOpCode::setQvAddress && request.params.size() == 6) {
        for (auto& d : devices) {
          auto s = SerialNumberSerializer::serialize(d.serialNumber);
          if (s[0] == request.params[0] && s[1] == request.params[1] && s[2] == request.params[2] &&
              s[3] == request.params[3] && s[6] == request.params[4])
            d.address = *usb::addressModeFromBusCode(request.params[5]);
        }
      }
      throw usb::ConnectionToDeviceLostException();
    }
    std::vector<Device*> here;
    for (auto& d : devices)
      if (d.address == request.addressMode && d.baudRate == rate) here.push_back(&d);
    if (here.empty()) throw usb::ConnectionToDeviceLostException();
    if (failure) std::rethrow_exception(failure);
    if (here[0]->garbled) throw InvalidCrcException("Checksum error detected in QV answer.");
    if (here.size() > 1 || here[0]->collides) throw usb::BusCollisionException();
    Device& d = *here[0];
    if (std::find(d.unanswered.begin(), d.unanswered.end(), op) != d.unanswered.end())
      throw usb::ConnectionToDeviceLostException();
    std::vector<uint8_t> type(d.type.begin(), d.type.end());
    type.resize(25, ' ');
    switch (op) {
      case usb::QvOpCode::getSeriesNo: return {SerialNumberSerializer::serialize(d.serialNumber)};
      case usb::QvOpCode::getData: return {{type.begin(), type.begin() + 4}};
      case usb::QvOpCode::getNextBlock: {
        const size_t start = 4 + 7 * (request.params[0] - 1);
        return {{type.begin() + start, type.begin() + start + 7}};
      }
      default: throw usb::GeneralUsbDeviceCommunicationException::forQvErrorCode(11);
    }
  }
};

}  // namespace halvex::test
