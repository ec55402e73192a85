#pragma once
#include <chrono>
#include <memory>

#include "device_communication/connectivity/usb/qv_bus/qv_bus_client.h"
#include "device_communication/connectivity/usb/qv_bus/qv_bus_link.h"
#include "device_communication/connectivity/usb/qv_bus/serial_job_queue.h"
#include "halvex_logging/logger.h"

namespace halvex::usb {

// The bus client of a USB gateway: runs requests one at a time through a job queue, sends each
// command up to `numOfAttempts` times, repeats a whole request after checksum errors and tells a
// foreign bus master from collisions.
class YknWiredQvBusClient : public QvBusClient, public std::enable_shared_from_this<YknWiredQvBusClient> {
public:
  static constexpr std::chrono::milliseconds kBusAnalysisListenTime{850};
  static constexpr std::chrono::milliseconds kCrcRetryDelay{250};
  static constexpr int kCrcAttempts = 3;

  // The logger defaults to one named after the class.
  static std::shared_ptr<YknWiredQvBusClient> create(std::shared_ptr<QvBusLink> link,
                                                     logging::LoggerPtr logger = nullptr);
  ~YknWiredQvBusClient() override;

  QCoro::Task<QvResponse> invoke(QvRequest request, int numOfAttempts = kDefaultAttempts) override;
  // Drops every job still waiting; their callers fail with GeneralUsbDeviceCommunicationException.
  void dispose();
  const std::shared_ptr<QvBusLink>& link() const { return link_; }

  bool operator==(const YknWiredQvBusClient& other) const { return link_ == other.link_; }

private:
  YknWiredQvBusClient(std::shared_ptr<QvBusLink> link, logging::LoggerPtr logger);
  QCoro::Task<QvResponse> executeQvRequest(QvRequest request, int attempts, int numOfCrcAttempts);
  QCoro::Task<QvResponse> queueQvRequest(QvRequest request, int attempts, int numOfCrcAttempts);
  QCoro::Task<QvResponse> invokeOnLink(QvRequest request, int attempts);
  void dispose(std::exception_ptr reason);

  std::shared_ptr<QvBusLink> link_;
  SerialJobQueue queue_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex::usb
