/*
 * Scans the bus behind an opened gateway, keeps the found devices as a sorted, filtered list in
 * the state, and settles on one of them. Scan reports arrive in onDevices, failures in
 * onScanError, and onCommunicationState stops, pauses, resumes or restarts the scan. A tap or the
 * automatic timer ends in onQvDeviceSelected, which gives the device to the connector, waits for
 * the scan to end and only then publishes selectedQvDevice. Callbacks that can outlive the cubit
 * hold a copy of alive_, which the destructor sets to false, and test it before touching the
 * cubit.
 */
#include "ui/usb/discover_qv_devices_cubit.h"

#include <QTimer>

#include <algorithm>

#include "device_communication/connectivity/usb/usb_device_communication_exception.h"
#include "shared/async/tasks.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::ui {

namespace {
bool isBlocked(CommunicationState s) { return s != CommunicationState::allowed; }
}  // namespace

DiscoverQvDevicesState DiscoverQvDevicesState::initial(CommunicationState state) {
  DiscoverQvDevicesState s;
  s.communicationState = state;
  return s;
}

// The base is initialised before d_, so the communication state is read from dependencies before
// they are moved away.
DiscoverQvDevicesCubit::DiscoverQvDevicesCubit(Dependencies dependencies,
                                               std::shared_ptr<usb::UsbDeviceConnector> connector, Options options)
    : SafeCubit(DiscoverQvDevicesState::initial(dependencies.communicationState->communicationState())),
      d_(std::move(dependencies)),
      connector_(std::move(connector)),
      options_(std::move(options)),
      logger_(logging::LoggerFactoryInstance::getLoggerByName("DiscoverQvDevicesCubit")) {
  passSubscription_ = d_.scannerHandler->passes().listen([this, alive = alive_](const usb::QvBusPass& pass) {
    // The handler's passes can belong to another list's scan, so only those of scanner_ count. The
    // null test keeps a pass without a scanner from matching while scanner_ is still empty.
    if (*alive && !isClosed() && pass.scanner && pass.scanner == scanner_)
      update([](auto& s) { s.lineScanned = true; });
  });
  startScanningForQvDevices();
  communicationSubscription_ =
      d_.communicationState->communicationStateStream().listen([this](CommunicationState s) { onCommunicationState(s); });
}

DiscoverQvDevicesCubit::~DiscoverQvDevicesCubit() {
  *alive_ = false;
  communicationSubscription_.cancel();
  passSubscription_.cancel();
}

void DiscoverQvDevicesCubit::startScanningForQvDevices() {
  logger_->debug("Scanning for devices");
  if (isBlocked(state().communicationState)) {
    // Remembered so that the next allowed event starts a scan, even after blockedAfterCompletion,
    // where it would otherwise only resume one.
    update([](auto& s) { s.connectingSkipped = true; });
    logger_->debug("Skipping scanning for devices since communication is blocked");
    return;
  }
  // The devices listed so far stay in the state until the new scan's first report replaces them.
  update([](auto& s) {
    s.isConnectionError = false;
    s.lineScanned = false;
  });
  auto alive = alive_;
  // scanner_ is set before the scan begins, so the pass listener can recognise its very first
  // pass.
  auto scanner = scanner_ = connector_->buildQvBusScanner();
  fireAndForget(d_.scannerHandler->scan(
      scanner,
      [this, alive](const std::vector<usb::QvDevice>& found) {
        if (*alive) onDevices(found);
      },
      [this, alive](std::exception_ptr error) {
        if (*alive) onScanError(error);
      }));
}

void DiscoverQvDevicesCubit::retryScanForQvDevices() {
  if (isBlocked(state().communicationState)) {
    logger_->debug("Skipping scanning for devices since communication is blocked");
    return;
  }
  update([](auto& s) {
    // Clearing the selection also reopens onQvDeviceSelected and onScanError, which both return
    // early while a device is selected.
    s.selectedQvDevice.reset();
    s.isExternalQvBusMasterActive = false;
  });
  if (!connector_->isOpen()) {
    update([](auto& s) { s.isConnectionError = true; });
    return;
  }
  startScanningForQvDevices();
}

QCoro::Task<void> DiscoverQvDevicesCubit::stopScanningForQvDevices() {
  auto alive = alive_;
  // The local copy keeps this scanner alive over the wait below, even if the cubit is destroyed or
  // starts another scan meanwhile.
  auto scanner = scanner_;
  d_.scannerHandler->stopScanningAddressesOf(scanner);
  // Its own scan ends also when the handler's current scan is another list's.
  if (scanner) scanner->stopScanning();
  if (*alive) hideBusCollisionToast();
  if (scanner) co_await scanner->ended();
}

void DiscoverQvDevicesCubit::onDevices(const std::vector<usb::QvDevice>& found) {
  auto sorted = found;
  // The stable sort leaves devices that share an address number in the order the scanner reported
  // them.
  std::stable_sort(sorted.begin(), sorted.end(), [](const usb::QvDevice& a, const usb::QvDevice& b) {
    return usb::number(a.addressMode) < usb::number(b.addressMode);
  });
  std::vector<usb::QvDevice> shown;
  for (const auto& device : sorted) {
    // Collision entries bypass the name and serial number filters, so they are listed whatever the
    // options say.
    if (device.busCollision) {
      shown.push_back(device);
      continue;
    }
    if (options_.deviceNameFilter && device.name != *options_.deviceNameFilter) continue;
    const auto& excluded = options_.excludedSerialNumbers;
    if (std::find(excluded.begin(), excluded.end(), device.serialNumber) != excluded.end()) continue;
    shown.push_back(device);
  }
  const bool collision = std::any_of(shown.begin(), shown.end(), [](const usb::QvDevice& d) { return d.busCollision; });
  // Compared before the update overwrites the old list. Repeated identical reports therefore start
  // no further timers.
  const bool changed = shown != state().qvDevices;
  update([&](auto& s) {
    s.qvDevices = shown;
    s.showBusCollisionErrorToast = collision;
  });
  if (changed && qualifiesForAutoSelection(shown)) {
    auto alive = alive_;
    QTimer::singleShot(options_.autoSelectDelay, [this, alive] {
      if (!*alive || isClosed()) return;
      // The list is judged again when the timer fires. If A is listed alone at 0 ms and B joins at
      // 400 ms, the check at 1000 ms finds two devices and selects none.
      const auto current = state().qvDevices;
      if (qualifiesForAutoSelection(current)) onQvDeviceSelected(current.front());
    });
  }
}

bool DiscoverQvDevicesCubit::qualifiesForAutoSelection(const std::vector<usb::QvDevice>& devices) const {
  return devices.size() == 1 && !devices.front().busCollision &&
         (options_.autoSelectAnyDevice || devices.front().addressMode == usb::AddressMode::pp);
}

void DiscoverQvDevicesCubit::onScanError(std::exception_ptr error) {
  if (state().selectedQvDevice) return;
  bool busMaster = false;
  try {
    // Rethrowing is how the type inside an exception_ptr is found out. Anything but the external
    // bus master exception becomes a plain connection error.
    std::rethrow_exception(error);
  } catch (const usb::ExternalQvBusMasterActiveException&) {
    busMaster = true;
  } catch (...) {
  }
  if (busMaster)
    update([](auto& s) { s.isExternalQvBusMasterActive = true; });
  else
    update([](auto& s) { s.isConnectionError = true; });
}

void DiscoverQvDevicesCubit::onQvDeviceTapped(const usb::QvDevice& device) {
  if (device.busCollision) return;
  if (options_.autoSelectAnyDevice && state().qvDevices.size() == 1) return;
  onQvDeviceSelected(device);
}

void DiscoverQvDevicesCubit::onQvDeviceSelected(const usb::QvDevice& device) {
  // selecting_ covers the time between the choice and the end of the scan, when selectedQvDevice
  // is still empty. Without it a second tap could give the connector a different device.
  if (isClosed() || state().selectedQvDevice || selecting_) return;
  selecting_ = true;
  connector_->setQvDevice(device);
  fireAndForget(selectOnceTheScanHasEnded(device));
}

// Takes the device by value because the caller's reference may be gone once the coroutine has been
// suspended.
QCoro::Task<void> DiscoverQvDevicesCubit::selectOnceTheScanHasEnded(usb::QvDevice device) {
  auto alive = alive_;
  // The connection reads the device next; the scan's read of it must be over by then.
  co_await stopScanningForQvDevices();
  if (!*alive || isClosed()) co_return;
  selecting_ = false;
  update([&](auto& s) { s.selectedQvDevice = device; });
}

void DiscoverQvDevicesCubit::hideBusCollisionToast() {
  update([](auto& s) { s.showBusCollisionErrorToast = false; });
}

void DiscoverQvDevicesCubit::onCommunicationState(CommunicationState next) {
  const auto previous = state().communicationState;
  switch (next) {
    case CommunicationState::blocked:
      logger_->debug("Communication is blocked, previously: " + toString(previous));
      update([](auto& s) { s.communicationState = CommunicationState::blocked; });
      fireAndForget(stopScanningForQvDevices());
      break;
    case CommunicationState::blockedAfterCompletion:
      logger_->debug("Communication is blocked after completion, previously: " + toString(previous));
      // Coming from blocked, the stored state stays blocked. In the order blocked,
      // blockedAfterCompletion, allowed, the last step thus still sees blocked and starts a new
      // scan instead of resuming one that was stopped.
      if (previous == CommunicationState::allowed) {
        update([](auto& s) { s.communicationState = CommunicationState::blockedAfterCompletion; });
        d_.scannerHandler->pauseScanning();
      }
      break;
    case CommunicationState::allowed:
      logger_->debug("Communication is allowed, previously: " + toString(previous));
      update([](auto& s) { s.communicationState = CommunicationState::allowed; });
      if (state().connectingSkipped || previous == CommunicationState::blocked) {
        update([](auto& s) { s.connectingSkipped = false; });
        retryScanForQvDevices();
      } else {
        d_.scannerHandler->resumeScanning();
      }
      break;
  }
}

void DiscoverQvDevicesCubit::close() {
  if (isClosed()) return;
  // Asks for the stop without waiting for the scan's end, unlike stopScanningForQvDevices.
  d_.scannerHandler->stopScanningAddressesOf(scanner_);
  communicationSubscription_.cancel();
  passSubscription_.cancel();
  SafeCubit::close();
}

}  // namespace halvex::ui
