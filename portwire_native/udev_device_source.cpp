/*
 * Lists the tty devices known to libudev with their properties, and reports changes to them as
 * events. A watch runs its own thread, which passes an event's action and properties to the
 * listener until the watch is destroyed. One process-wide source is kept behind a mutex; unless
 * another was installed before, the first request builds it with the simulated gateways added.
 * Property text in KEY=value lines is parsed into the same type.
 */
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "portwire_native/device_source.h"

namespace halvex::portwire {
namespace {

// The strings belong to the device, so they are copied before the caller drops its reference. A
// property without a value becomes an empty string.
DeviceProperties propertiesOf(udev_device* device) {
  DeviceProperties properties;
  udev_list_entry* entry;
  udev_list_entry_foreach(entry, udev_device_get_properties_list_entry(device)) {
    const char* value = udev_list_entry_get_value(entry);
    properties[udev_list_entry_get_name(entry)] = value ? value : "";
  }
  return properties;
}

// Owns the context and monitor references it is given. It must not be destroyed from inside its
// listener, as the destructor would then join its own thread.
class UdevWatch : public DeviceSource::Watch {
public:
  UdevWatch(udev* context, udev_monitor* monitor, DeviceSource::Listener listener)
      : udev_(context), monitor_(monitor), wakeFd_(eventfd(0, EFD_CLOEXEC)), listener_(std::move(listener)) {
    thread_ = std::thread([this] { run(); });
  }
  ~UdevWatch() override {
    uint64_t one = 1;
    // Makes the eventfd readable, which ends the poll in run(). The thread has to be joined before
    // the descriptors it polls are released.
    [[maybe_unused]] auto n = write(wakeFd_, &one, sizeof one);
    thread_.join();
    close(wakeFd_);
    udev_monitor_unref(monitor_);
    udev_unref(udev_);
  }

private:
  void run() {
    for (;;) {
      pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {udev_monitor_get_fd(monitor_), POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[0].revents) return;
      udev_device* device = udev_monitor_receive_device(monitor_);
      if (device == nullptr) continue;
      const char* action = udev_device_get_action(device);
      if (action) listener_(action, propertiesOf(device));
      udev_device_unref(device);
    }
  }
  udev* udev_;
  udev_monitor* monitor_;
  int wakeFd_;
  DeviceSource::Listener listener_;
  std::thread thread_;
};

class UdevDeviceSource : public DeviceSource {
public:
  std::vector<DeviceProperties> presentDevices() override {
    std::vector<DeviceProperties> devices;
    udev* context = udev_new();
    if (context == nullptr) return devices;
    udev_enumerate* enumerate = udev_enumerate_new(context);
    udev_enumerate_add_match_subsystem(enumerate, "tty");
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
      udev_device* device = udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
      // Null when the device went away between the scan and this call.
      if (device == nullptr) continue;
      devices.push_back(propertiesOf(device));
      udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
    udev_unref(context);
    return devices;
  }

  std::unique_ptr<Watch> watch(Listener listener) override {
    udev* context = udev_new();
    if (context == nullptr) return nullptr;
    // The "udev" group sends events after the daemon has applied its rules, so the properties
    // those rules add are present.
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (monitor == nullptr) {
      udev_unref(context);
      return nullptr;
    }
    udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr);
    udev_monitor_enable_receiving(monitor);
    return std::make_unique<UdevWatch>(context, monitor, std::move(listener));
  }
};

std::mutex gSourceMutex;
std::shared_ptr<DeviceSource>& installedSource() {
  static std::shared_ptr<DeviceSource> source;
  return source;
}

}  // namespace

std::shared_ptr<DeviceSource> makeUdevDeviceSource() { return std::make_shared<UdevDeviceSource>(); }

void setDeviceSource(std::shared_ptr<DeviceSource> source) {
  std::lock_guard lock(gSourceMutex);
  installedSource() = std::move(source);
}

std::shared_ptr<DeviceSource> currentDeviceSource() {
  std::lock_guard lock(gSourceMutex);
  // Also reached after a null source was set: the default is then built again.
  if (!installedSource()) installedSource() = withSimulatedGateways(makeUdevDeviceSource());
  return installedSource();
}

}  // namespace halvex::portwire

namespace halvex::portwire {
DeviceProperties parseUdevProperties(const std::string& text) {
  DeviceProperties properties;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    // Splits at the first '=', so "A=b=c" gives A the value "b=c". A line with no '=' is skipped,
    // and a repeated key keeps its last value.
    if (const size_t eq = line.find('='); eq != std::string::npos) properties[line.substr(0, eq)] = line.substr(eq + 1);
    pos = end + 1;
  }
  return properties;
}
}  // namespace halvex::portwire
