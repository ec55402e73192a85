/*
 * Assembles a MID report from a device configuration, the entered information and the picked
 * pictures. createMidReportData first makes sure the device can be identified, then waits for the
 * pictures to be encoded, merges the entered information over them, and fills in the serial number
 * and the remaining fields last. A failure on the way leaves as an exception, so the caller gets a
 * whole report or none.
 */
#include "application/report/report_generation_service.h"

#include <QByteArray>

namespace halvex::report {

std::string jpegDataUrl(const std::vector<std::uint8_t>& bytes) {
  // The length is passed along, so zero bytes inside the picture do not end it early. The bytes FF
  // D8 FF give "/9j/" after the prefix.
  const QByteArray raw(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  return "data:image/jpeg;base64," + raw.toBase64().toStdString();
}

std::string midSensorSerialNumber(const DeviceConfiguration& configuration) {
  // The first MID sensor decides: if its value is absent or of another kind, this throws and does
  // not try a later one.
  for (const auto& slave : configuration.deviceProfile()->brokeredSlaves()) {
    if (!slave.isMidSensor()) continue;
    const auto value = configuration.getValue(slave.serialNumberProperty);
    if (!value) throw std::logic_error("The MID sensor has no serial number value");
    if (const auto* text = std::get_if<StringPropertyValue>(&*value)) return text->value;
    if (const auto* serial = std::get_if<SerialNumberPropertyValue>(&*value)) return serial->value.representation();
    throw std::logic_error("The MID sensor's serial number is no text");
  }
  throw std::logic_error("No element: the device profile has no MID sensor");
}

QCoro::Task<std::vector<MidReportEncodedPicture>> ReportGenerationService::encodePictures(
    std::vector<MidReportPicture> pictures) {
  std::vector<files::HalvexFile> files;
  std::vector<std::string> comments;
  for (const auto& picture : pictures) {
    // Skipped before either list grows, so files and comments keep matching positions. With the
    // second of three pictures invalid, index 1 is the third picture in both.
    if (picture.invalid) continue;
    files.emplace_back(picture.file);
    comments.push_back(picture.comment);
  }
  std::vector<MidReportEncodedPicture> encoded;
  if (files.empty()) co_return encoded;
  auto processing = process_(std::move(files));
  const auto images = co_await std::move(processing);
  // Pairs by position, which relies on process_ returning the images in the order of the files.
  for (size_t i = 0; i < images.size() && i < comments.size(); ++i)
    encoded.push_back({jpegDataUrl(images[i].bytes), images[i].height, images[i].width, comments[i]});
  co_return encoded;
}

QCoro::Task<MidReportData> ReportGenerationService::createMidReportData(DeviceConfiguration configuration,
                                                                        Language language,
                                                                        nlohmann::ordered_json information,
                                                                        std::vector<MidReportPicture> pictures,
                                                                        std::string templateId, std::string timezone,
                                                                        std::string userId) {
  const auto device = device_data::DeviceInfo::fromConfiguration(configuration);
  // Checked before the pictures are processed, so that work is not done for a report that cannot
  // be made.
  if (!device) throw GenericException(configuration.correlationId());
  MidReportData report;
  auto encoding = encodePictures(std::move(pictures));
  auto encoded = co_await std::move(encoding);
  // Without usable pictures the optional stays unset instead of holding an empty list.
  if (!encoded.empty()) report.installationImages = std::move(encoded);
  for (const auto& [key, value] : information.items()) {
    if (key == "installationImages") {
      // Entered pictures replace the picked ones.
      try {
        // The single entry is wrapped into an object of its own, because splitData expects a whole
        // data map.
        report.installationImages = MidReportData::splitData(nlohmann::ordered_json{{key, value}}).second;
        continue;
      } catch (const std::invalid_argument&) {
        // An entry that splitData rejects still displaces the picked pictures, and its raw value
        // is then stored in data under the same key.
        report.installationImages.reset();
      }
    }
    report.data[key] = value;
  }
  report.correlationId = configuration.correlationId();
  report.midSensorSerialNumber = midSensorSerialNumber(configuration);
  report.deviceInfo = *device;
  report.templateId = std::move(templateId);
  report.language = language;
  report.timezone = std::move(timezone);
  report.userId = std::move(userId);
  co_return report;
}

void addReportGenerationService(ioc::ServiceCollection& services) {
  // Constructed without arguments, so the service uses the default picture processor,
  // ImageServices::loadAndProcess.
  services.addSingletonFactory<ReportGenerationService>([] { return std::make_shared<ReportGenerationService>(); });
}

}  // namespace halvex::report
