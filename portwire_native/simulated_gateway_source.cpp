// Bus simulators on pseudo-terminals shown to the port scan as YKN gateways, for running the
// program with no hardware (scripts/run). Named by HALVEX_SIMULATED_GATEWAY_PORTS, a list of
// device nodes separated by ':'; only existing character devices under /dev/ are taken.
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "portwire_native/device_source.h"

#ifndef HALVEX_YKN_PRODUCT_ID
#define HALVEX_YKN_PRODUCT_ID "6001"
#endif

namespace halvex::portwire {
namespace {

bool isCharacterDevice(const std::string& path) {
  if (path.rfind("/dev/", 0) != 0 || path.find("/..") != std::string::npos) return false;
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

DeviceProperties simulatedGateway(const std::string& path, int number) {
  const std::string serial = "SIMULATED" + std::to_string(number);
  return {{"DEVNAME", path},
          {"SUBSYSTEM", "tty"},
          {"ID_BUS", "usb"},
          {"ID_VENDOR", "FTDI"},
          {"ID_VENDOR_ID", "0403"},
          {"ID_MODEL", "HALVEX_YKN_SIMULATED"},
          {"ID_MODEL_ID", HALVEX_YKN_PRODUCT_ID},
          {"ID_SERIAL", "HALVEX_YKN_" + serial},
          {"ID_SERIAL_SHORT", serial},
          {"ID_USB_DRIVER", "ftdi_sio"},
          {"ID_USB_INTERFACE_NUM", "00"}};
}

class WithSimulatedGateways final : public DeviceSource {
public:
  WithSimulatedGateways(std::shared_ptr<DeviceSource> inner, std::vector<DeviceProperties> simulated)
      : inner_(std::move(inner)), simulated_(std::move(simulated)) {}
  std::vector<DeviceProperties> presentDevices() override {
    auto devices = inner_->presentDevices();
    devices.insert(devices.end(), simulated_.begin(), simulated_.end());
    return devices;
  }
  // The simulated lines are present from the start and never unplugged.
  std::unique_ptr<Watch> watch(Listener listener) override { return inner_->watch(std::move(listener)); }

private:
  std::shared_ptr<DeviceSource> inner_;
  std::vector<DeviceProperties> simulated_;
};

}  // namespace

std::shared_ptr<DeviceSource> withSimulatedGateways(std::shared_ptr<DeviceSource> source) {
  const char* list = std::getenv("HALVEX_SIMULATED_GATEWAY_PORTS");
  if (list == nullptr || *list == '\0') return source;
  std::vector<DeviceProperties> simulated;
  std::stringstream paths(list);
  std::string path;
  while (std::getline(paths, path, ':')) {
    if (isCharacterDevice(path)) simulated.push_back(simulatedGateway(path, static_cast<int>(simulated.size()) + 1));
  }
  if (simulated.empty()) return source;
  return std::make_shared<WithSimulatedGateways>(std::move(source), std::move(simulated));
}

}  // namespace halvex::portwire
