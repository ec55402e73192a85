#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device_communication/connectivity/usb/usb_gateway.h"
#include "hostlink/process_launcher.h"
#include "shared/storage/storage_path_provider.h"
#include "halvex_logging/logger.h"

namespace halvex::usb {

// The started program and the wait for its exit, alive while the launch stream is listened to.
struct RunningMonitor {
  bool cancelled = false;
  std::shared_ptr<hostlink::InteractiveProcess> process;
  Subscription exitSubscription;
};

// Starts the stand-alone bus monitor program for a gateway's port; it records the bus traffic into
// log files in the log folder until the user ends it.
class UsbQvBusMonitor {
public:
  virtual ~UsbQvBusMonitor() = default;
  // Listening starts the program; the stream carries its exit code. Start and wait failures come
  // as ExternalProcessException.
  virtual Stream<int64_t> launch(std::optional<std::string> gatewayComPort) = 0;
  Stream<int64_t> launch(const std::optional<UsbGateway>& gateway) {
    return launch(gateway ? std::optional<std::string>(gateway->comPort) : std::nullopt);
  }
};

class UsbQvBusMonitorLinux final : public UsbQvBusMonitor, public std::enable_shared_from_this<UsbQvBusMonitorLinux> {
public:
  static constexpr const char* kProgramName = "qvmon";
  UsbQvBusMonitorLinux(std::shared_ptr<storage::StoragePathProvider> storagePathProvider,
                       std::shared_ptr<hostlink::ProcessLauncher> launcher, std::filesystem::path programDirectory);
  using UsbQvBusMonitor::launch;
  Stream<int64_t> launch(std::optional<std::string> gatewayComPort) override;

  // "COM=" and the port number (COM7 gives COM=7); a device node is passed whole.
  static std::vector<std::string> arguments(const std::optional<std::string>& gatewayComPort);

private:
  static QCoro::Task<void> run(std::shared_ptr<UsbQvBusMonitorLinux> self, std::optional<std::string> comPort,
                               StreamObserver<int64_t> observer, std::shared_ptr<struct RunningMonitor> running);

  std::shared_ptr<storage::StoragePathProvider> storagePathProvider_;
  std::shared_ptr<hostlink::ProcessLauncher> launcher_;
  std::filesystem::path programDirectory_;
  logging::LoggerPtr logger_;
};

namespace UsbBusMonitorProvider {
std::shared_ptr<UsbQvBusMonitor> create(std::shared_ptr<storage::StoragePathProvider> storagePathProvider);
}

}  // namespace halvex::usb
