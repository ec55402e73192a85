/*
 * Registers the listener for external bus masters and runs the bus monitor program as a stream
 * that delivers its exit code. Listening to the stream from launch starts run, which fetches the
 * log folder, starts the process and then forwards its exit to the observer. A RunningMonitor
 * shared by run and the subscription carries the cancellation, because the listener may cancel
 * while the start is still pending.
 */
#include "device_communication/connectivity/usb/bus_line/external_qv_bus_master_listener.h"
#include "device_communication/connectivity/usb/bus_line/usb_qv_bus_monitor.h"
#include "device_communication/connectivity/usb/bus_exceptions.h"
#include "hostlink/win32_exception.h"
#include "shared/platform_information/platform_information_provider.h"
#include "shared/async/tasks.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::usb {

// A singleton, because reporter and listeners must share one subject; a value added to one
// instance would not reach listeners of another.
void ExternalQvBusMasterListenerExtension::addExternalQvBusMasterListener(ioc::ServiceCollection& services) {
  services.addSingletonFactory<ExternalQvBusMasterListener>(
      [] { return std::make_shared<ExternalQvBusMasterListenerImpl>(); });
}

UsbQvBusMonitorLinux::UsbQvBusMonitorLinux(std::shared_ptr<storage::StoragePathProvider> storagePathProvider,
                                           std::shared_ptr<hostlink::ProcessLauncher> launcher,
                                           std::filesystem::path programDirectory)
    : storagePathProvider_(std::move(storagePathProvider)),
      launcher_(std::move(launcher)),
      programDirectory_(std::move(programDirectory)),
      logger_(logging::LoggerFactoryInstance::getLogger<UsbQvBusMonitorLinux>()) {}

// Only a leading "COM" is cut off: both "COM7" and "7" give "COM=7". Without a port the list is
// empty, and run relies on that to choose its log text.
std::vector<std::string> UsbQvBusMonitorLinux::arguments(const std::optional<std::string>& gatewayComPort) {
  if (!gatewayComPort) return {};
  const auto& port = *gatewayComPort;
  return {"COM=" + (port.rfind("COM", 0) == 0 ? port.substr(3) : port)};
}

Stream<int64_t> UsbQvBusMonitorLinux::launch(std::optional<std::string> gatewayComPort) {
  // The stream holds the monitor weakly and so does not keep it alive. The monitor must be owned
  // by a shared_ptr, as create does; otherwise the lock fails and the stream ends at once without
  // starting anything.
  std::weak_ptr<UsbQvBusMonitorLinux> weak = weak_from_this();
  return Stream<int64_t>([weak, gatewayComPort](StreamObserver<int64_t> observer) {
    auto self = weak.lock();
    if (!self) {
      if (observer.onDone) observer.onDone();
      return Subscription();
    }
    auto running = std::make_shared<RunningMonitor>();
    fireAndForget(run(self, gatewayComPort, std::move(observer), running));
    return Subscription([running] {
      // The flag covers a start still in progress, which run checks afterwards; the other two
      // steps release a process that is already running.
      running->cancelled = true;
      running->exitSubscription.cancel();
      running->process.reset();
    });
  });
}

QCoro::Task<void> UsbQvBusMonitorLinux::run(std::shared_ptr<UsbQvBusMonitorLinux> self,
                                            std::optional<std::string> comPort, StreamObserver<int64_t> observer,
                                            std::shared_ptr<RunningMonitor> running) {
  // After a cancellation the observer hears no more of start failures.
  auto fail = [&](std::exception_ptr e) {
    if (!running->cancelled && observer.onError) observer.onError(std::move(e));
  };
  std::shared_ptr<hostlink::InteractiveProcess> process;
  try {
    const auto logFolder = co_await self->storagePathProvider_->getLogFileDirectory();
    const auto args = arguments(comPort);
    if (args.empty()) {
      self->logger_->info("Launching QV monitor logFilePath={LogFilePath}", {logFolder.string()});
    } else {
      // substr(4) drops the "COM=" that arguments put in front.
      self->logger_->info("Launching QV monitor with COM={ComPort}, logFilePath={LogFilePath}",
                          {args[0].substr(4), logFolder.string()});
    }
    process = co_await self->launcher_->start((self->programDirectory_ / kProgramName).string(), args,
                                              logFolder.string());
  } catch (const hostlink::Win32Exception&) {
    fail(std::make_exception_ptr(ExternalProcessException("Launching QV Bus Monitor failed", std::current_exception())));
    co_return;
  } catch (...) {
    fail(std::current_exception());
    co_return;
  }
  // Cancelled during the start: the subscription found no process to release then, so it must not
  // be stored now. The local pointer is dropped on return.
  if (running->cancelled) co_return;
  running->process = process;
  // The callbacks copy the observer because this coroutine ends right after listening, long before
  // the process may exit.
  running->exitSubscription = process->exitCode().listen(
      [observer](const uint32_t& code) {
        // Widening from unsigned keeps large codes positive: 0xFFFFFFFF arrives as 4294967295.
        if (observer.onData) observer.onData(static_cast<int64_t>(code));
      },
      [observer](std::exception_ptr e) {
        if (!observer.onError) return;
        try {
          std::rethrow_exception(e);
        } catch (const hostlink::Win32Exception&) {
          observer.onError(std::make_exception_ptr(
              ExternalProcessException("Waiting QV Bus Monitor failed", std::current_exception())));
        } catch (...) {
          observer.onError(std::current_exception());
        }
      },
      [observer] {
        if (observer.onDone) observer.onDone();
      });
}

std::shared_ptr<UsbQvBusMonitor> UsbBusMonitorProvider::create(
    std::shared_ptr<storage::StoragePathProvider> storagePathProvider) {
  return std::make_shared<UsbQvBusMonitorLinux>(std::move(storagePathProvider),
                                                std::make_shared<hostlink::ProcessLauncher>(),
                                                EnvironmentHelper::applicationDirectory());
}

}  // namespace halvex::usb
