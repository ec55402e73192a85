#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Where the port scan learns about serial devices: udev in production, recorded udev properties in
// tests. Each device is the property map of its tty device (DEVNAME, ID_VENDOR_ID, ID_MODEL_ID,
// ID_USB_DRIVER, ID_USB_INTERFACE_NUM, ID_SERIAL_SHORT, ID_MODEL ...).
namespace halvex::portwire {

using DeviceProperties = std::map<std::string, std::string>;

class DeviceSource {
public:
  class Watch {
  public:
    // Returns once no callback of this watch runs any more.
    virtual ~Watch() = default;
  };
  // action is "add" or "remove"; callbacks may come from another thread.
  using Listener = std::function<void(const std::string& action, const DeviceProperties& device)>;

  virtual ~DeviceSource() = default;
  virtual std::vector<DeviceProperties> presentDevices() = 0;
  virtual std::unique_ptr<Watch> watch(Listener listener) = 0;
};

// The libudev source (tty subsystem).
std::shared_ptr<DeviceSource> makeUdevDeviceSource();
// `source` plus the simulated gateways named by HALVEX_SIMULATED_GATEWAY_PORTS (device nodes
// separated by ':'); `source` itself when the variable names none.
std::shared_ptr<DeviceSource> withSimulatedGateways(std::shared_ptr<DeviceSource> source);
// The source used by scans and sessions created from now on; null restores udev.
void setDeviceSource(std::shared_ptr<DeviceSource> source);
std::shared_ptr<DeviceSource> currentDeviceSource();

}  // namespace halvex::portwire

namespace halvex::portwire {
// Properties as `udevadm info --query=property` prints them (KEY=VALUE lines).
DeviceProperties parseUdevProperties(const std::string& text);
}  // namespace halvex::portwire
