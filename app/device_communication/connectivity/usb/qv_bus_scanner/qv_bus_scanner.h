#pragma once
#include <memory>

#include "device_communication/connectivity/usb/qv_bus/qv_bus_client.h"
#include "device_communication/connectivity/usb/qv_bus/qv_bus_link.h"
#include "device_communication/connectivity/usb/qv_bus_scanner/qv_bus_scanner_strategy.h"
#include "shared/async/completer.h"
#include "shared/async/stream.h"

namespace halvex::usb {

// Scans the bus pass after pass with a strategy until stopped, reporting each step's outcome.
class QvBusScanner {
public:
  virtual ~QvBusScanner() = default;
  // Starts when listened to; ends when stopped or cancelled, or with the failure a step lets through.
  virtual Stream<QvDeviceChangeNotification> scan(QvBusScannerStrategy strategy) = 0;
  virtual void stopScanning() = 0;
  // Completes once the step a stopped or cancelled scan was running has ended, so that the bus is
  // free for other reads (a step's block read must not interleave with another's).
  virtual QCoro::Task<void> ended() = 0;
  // The next pass uses the new steps; the wait time stays that of the scan's start.
  virtual void updateScanParameters(QvBusScannerStrategy strategy) = 0;
  // The rest of the current pass is skipped.
  virtual void skipRestOfPass() = 0;
  // Pausing takes effect after the current step.
  virtual void pause() = 0;
  virtual void resume() = 0;
};

class QvBusScannerImpl final : public QvBusScanner, public std::enable_shared_from_this<QvBusScannerImpl> {
public:
  static std::shared_ptr<QvBusScannerImpl> create(std::shared_ptr<QvBusLink> link, std::shared_ptr<QvBusClient> client);

  Stream<QvDeviceChangeNotification> scan(QvBusScannerStrategy strategy) override;
  void stopScanning() override;
  QCoro::Task<void> ended() override;
  void updateScanParameters(QvBusScannerStrategy strategy) override;
  void skipRestOfPass() override { skip_ = true; }
  void pause() override { paused_ = true; }
  void resume() override;

  bool operator==(const QvBusScannerImpl& other) const { return link_ == other.link_; }

private:
  struct Run {
    bool cancelled = false;
  };
  QvBusScannerImpl(std::shared_ptr<QvBusLink> link, std::shared_ptr<QvBusClient> client)
      : link_(std::move(link)), client_(std::move(client)) {}
  static QCoro::Task<void> runMarkingItsEnd(std::shared_ptr<QvBusScannerImpl> self, QvBusScannerStrategy strategy,
                                            StreamObserver<QvDeviceChangeNotification> observer, std::shared_ptr<Run> run);
  static QCoro::Task<void> runLoop(std::shared_ptr<QvBusScannerImpl> self, QvBusScannerStrategy strategy,
                                   StreamObserver<QvDeviceChangeNotification> observer, std::shared_ptr<Run> run);
  QCoro::Task<void> waitBetweenPasses(int seconds);
  void endWait();

  std::shared_ptr<QvBusLink> link_;
  std::shared_ptr<QvBusClient> client_;
  QvBusScannerStrategy current_;
  bool stop_ = false;
  bool skip_ = false;
  bool paused_ = false;
  std::optional<Completer<void>> wait_;
  std::optional<Completer<void>> resumed_;
  std::optional<Completer<void>> running_;
};

}  // namespace halvex::usb
