#pragma once
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "application/device_connection/connection_holders.h"
#include "application/manufacturing_tool/angle_correction_curve_loader.h"
#include "device_communication/connectivity/usb/qv_bus/qv_bus_client.h"
#include "device_communication/device/device_communication_error.h"
#include "domain/profiles/device_profile/property_to_value_map.h"
#include "shared/ioc/service_provider.h"

namespace halvex::usb {

class UsbDeviceConnector;

// The bus device an angle-correction operation addresses: a client and the device's address.
struct BusTarget {
  std::shared_ptr<QvBusClient> client;
  AddressMode addressMode = AddressMode::pp;
  static BusTarget of(const UsbDeviceConnector& connector);
};

using SupportResult = Result<bool, DeviceCommunicationError>;
using CurveWriteResult = Result<PropertyToValueMap, DeviceCommunicationError>;

// Curve files, the support test and writing a curve into a device's memory.
class AngleCorrectionServices {
public:
  virtual ~AngleCorrectionServices() = default;
  virtual QCoro::Task<std::optional<manufacturing::CurveFileResult>> uploadFile(files::FileServices& fileServices) = 0;
  virtual QCoro::Task<SupportResult> doesDeviceSupportAngleCorrection(BusTarget target) = 0;
  // The caller sets the tracker to started before and to cancelled to stop; the map of a
  // success is empty (nothing of the configuration changes).
  virtual QCoro::Task<CurveWriteResult> write(manufacturing::AngleCorrectionCurve curve, BusTarget target) = 0;
};

class AngleCorrectionServicesImpl final : public AngleCorrectionServices {
public:
  explicit AngleCorrectionServicesImpl(std::shared_ptr<OperationStatusTracker> tracker) : tracker_(std::move(tracker)) {}
  QCoro::Task<std::optional<manufacturing::CurveFileResult>> uploadFile(files::FileServices& fileServices) override;
  QCoro::Task<SupportResult> doesDeviceSupportAngleCorrection(BusTarget target) override;
  QCoro::Task<CurveWriteResult> write(manufacturing::AngleCorrectionCurve curve, BusTarget target) override;

  static constexpr int64_t kVersionAddress = 0xFA14;
  static constexpr int64_t kRelPositionAddress = 0xFB28;
  static constexpr int64_t kGainAddress = 0xFC8E;
  static constexpr int64_t kOffsetAddress = 0xFC90;

private:
  std::shared_ptr<OperationStatusTracker> tracker_;
};

// Transient: every fetch a new service over the one operation status tracker.
void addAngleCorrectionServices(ioc::ServiceCollection& services);

}  // namespace halvex::usb
