#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/report/mid_report.h"
#include "application/services/image_services.h"
#include "domain/workflows/device_configuration.h"
#include "shared/ioc/service_provider.h"

namespace halvex::report {

// Puts a MID report together from the device's configuration, the entered information and the
// installation pictures (shrunk and encoded here, so the report can be sent as JSON and queued).
class ReportGenerationService {
public:
  using PictureProcessor = std::function<QCoro::Task<std::vector<images::HalvexImage>>(std::vector<files::HalvexFile>)>;
  explicit ReportGenerationService(PictureProcessor process = &images::ImageServices::loadAndProcess)
      : process_(std::move(process)) {}
  virtual ~ReportGenerationService() = default;

  // GenericException (code 1) for a device without cloud identity; std::logic_error for a profile
  // without a MID sensor among its brokered slaves.
  virtual QCoro::Task<MidReportData> createMidReportData(DeviceConfiguration configuration, Language language,
                                                         nlohmann::ordered_json information,
                                                         std::vector<MidReportPicture> pictures, std::string templateId,
                                                         std::string timezone, std::string userId);

private:
  QCoro::Task<std::vector<MidReportEncodedPicture>> encodePictures(std::vector<MidReportPicture> pictures);
  PictureProcessor process_;
};

// The serial number of the first MID sensor among the configuration's brokered slaves.
std::string midSensorSerialNumber(const DeviceConfiguration& configuration);
// "data:image/jpeg;base64," and the standard Base64 text of the bytes.
std::string jpegDataUrl(const std::vector<std::uint8_t>& bytes);

void addReportGenerationService(ioc::ServiceCollection& services);

}  // namespace halvex::report
