// Profile texts whose numbers the fuzzer chooses: the input replaces one short value holding
// digits of a delivered data point (ranges, offsets, lengths, codes), mutated with a
// dictionary of extreme integers. Every number the loader accepts is then used the way the program
// does: EEPROM ranges read and written in an image, bus answers cut to their operation's range,
// request parameters put into their template. A profile whose numbers overflow any of these must
// have been refused.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "../common/fuzz_profiles.h"

#include "device_communication/connectivity/usb/qv_bus/qv_request_factory.h"
#include "device_communication/connectivity/usb/qv_bus/qv_response_payload_extractor.h"
#include "device_communication/device/exceptions/device_communication_exception.h"
#include "device_communication/device/image/eeprom_data.h"
#include "domain/profiles/device_profile/device_profile_loader.h"
#include "domain/profiles/profile_exception.h"
#include "shared/exceptions/state_error.h"

namespace {

// A profile of one delivered data point, cut around its number fields: text, field, text, ...,
// text. One data point keeps each load short, so many more numbers are tried per second.
struct NumberTemplate {
  std::vector<std::string> texts;
  std::vector<std::string> fields;
};

NumberTemplate numberTemplate(const std::string& xml) {
  NumberTemplate cut;
  size_t done = 0;
  for (size_t open = xml.find('>'); open != std::string::npos; open = xml.find('>', open + 1)) {
    const size_t close = xml.find('<', open);
    if (close == std::string::npos) break;
    const std::string value = xml.substr(open + 1, close - open - 1);
    if (value.empty() || value.size() > 32 || value.find_first_of("0123456789") == std::string::npos) continue;
    cut.texts.push_back(xml.substr(done, open + 1 - done));
    cut.fields.push_back(value);
    done = close;
  }
  cut.texts.push_back(xml.substr(done));
  return cut;
}

std::vector<NumberTemplate> dataPointTemplates() {
  std::vector<NumberTemplate> templates;
  for (const char* name : {"PROFILE_DDV_01_000001", "PROFILE_DDV_02_000105", "PROFILE_DDV_03_000210"}) {
    std::ifstream in(std::string(HALVEX_DELIVERED_PROFILES) + "/" + name + ".xml", std::ios::binary);
    const std::string xml{std::istreambuf_iterator<char>(in), {}};
    const size_t first = xml.find("<datapoint ");
    const size_t last = xml.rfind("</datapoint>");
    if (first == std::string::npos || last == std::string::npos) std::abort();
    const std::string header = xml.substr(0, first), footer = xml.substr(last + 12);
    for (size_t at = first; at != std::string::npos && at < last; at = xml.find("<datapoint ", at + 1)) {
      const size_t end = xml.find("</datapoint>", at) + 12;
      auto cut = numberTemplate(header + xml.substr(at, end - at) + footer);
      if (!cut.fields.empty()) templates.push_back(std::move(cut));
    }
  }
  return templates;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace halvex;
  static const std::vector<NumberTemplate> templates = dataPointTemplates();
  // Byte 0 picks the data point, byte 1 the field, the rest is the field's new text.
  if (size < 2) return 0;
  const auto& cut = templates[data[0] % templates.size()];
  std::vector<std::string> fields = cut.fields;
  fields[data[1] % fields.size()] = std::string(reinterpret_cast<const char*>(data + 2), size - 2);
  std::string xml;
  for (size_t i = 0; i < fields.size(); ++i) xml += cut.texts[i] + fields[i];
  xml += cut.texts.back();
  std::optional<DeviceProfile> profile;
  try {
    profile = loadDeviceProfileFromText("FUZZ", xml, DeviceProfileOrigin::externalStorage);
  } catch (const InvalidProfileException&) {
    return 0;
  }
  if (!profile) return 0;
  const std::vector<uint8_t> answer(16, 0x5A);
  for (const auto& property : profile->properties()) {
    for (const auto& operation : {property.readOperation, property.writeOperation}) {
      if (!operation) continue;
      usb::QvResponsePayloadExtractor::extract(usb::QvRequest{usb::AddressMode::qv_1, *operation, {}}, usb::QvResponse{answer});
      try {
        usb::QvRequestFactory::createRequest(usb::AddressMode::qv_1, std::vector<uint8_t>(6, 1), *operation);
      } catch (const ArgumentError&) {
      }
    }
    if (!property.eepromOffset) continue;
    // An image that holds the range when the numbers are sane; small either way.
    const EEPROMData image(std::vector<uint8_t>(4096, 0), 0);
    try {
      const auto values = DeviceConfigurationEepromParser::parse(image, {property});
      DeviceConfigurationEepromParser::copyWith(image, values);
    } catch (const DeviceCommunicationException&) {
    } catch (const std::out_of_range&) {
    } catch (const std::invalid_argument&) {
    } catch (const HalvexException&) {
    }
  }
  return 0;
}
