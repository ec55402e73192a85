/*
 * Converts report values between the program's form and the stored or cloud form: languages,
 * report types, encoded pictures and the report's data. It also sorts HTTP failures into the
 * report exceptions that callers can tell apart. Several lookups use an enum value as a table
 * index, so the order of a table and its enum must change together. Unknown codes and malformed
 * data raise std::invalid_argument instead of falling back to a default.
 */
#include "application/report/mid_report.h"
#include "application/report/report_language.h"

#include <stdexcept>

namespace halvex::report {

std::string languageCode(Language language) { return midReportLanguageCodes().at(static_cast<size_t>(language)); }
std::string localeTag(MidReportLanguage language) {
  // The order must follow MidReportLanguage. A value past the last tag makes at() throw
  // std::out_of_range.
  static const std::vector<std::string> tags = {"EN-USA", "de-CH", "it-IT", "fr-FR", "es-ES"};
  return tags.at(static_cast<size_t>(language));
}

// Reverses languageCode: the position of the code in the list is the enum value. The match is
// exact, including upper and lower case.
Language languageFromCode(const std::string& code) {
  const auto& codes = midReportLanguageCodes();
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == code) return static_cast<Language>(i);
  throw std::invalid_argument("Unknown report language " + code);
}

nlohmann::ordered_json MidReportEncodedPicture::toJson() const {
  return {{"image", image}, {"height", height}, {"width", width}, {"comment", comment}};
}

MidReportEncodedPicture MidReportEncodedPicture::fromJson(const nlohmann::ordered_json& json) {
  const auto text = [&](const char* key) {
    // The contains test has to come before json[key], because reading a missing key that way from
    // a const object is undefined behavior.
    if (!json.is_object() || !json.contains(key) || !json[key].is_string())
      throw std::invalid_argument(std::string("Picture without text \"") + key + "\"");
    return json[key].get<std::string>();
  };
  const auto integer = [&](const char* key) {
    // Accepts only numbers stored as integers: 3 passes, while 3.0 is a floating-point value and
    // is refused.
    if (!json.is_object() || !json.contains(key) || !json[key].is_number_integer())
      throw std::invalid_argument(std::string("Picture without integer \"") + key + "\"");
    return json[key].get<int>();
  };
  return {text("image"), integer("height"), integer("width"), text("comment")};
}

nlohmann::ordered_json MidReportData::dataJson() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  // No picture list leaves the key out, while an empty list writes an empty array; splitData keeps
  // the same distinction when reading.
  if (installationImages) {
    auto pictures = nlohmann::ordered_json::array();
    for (const auto& picture : *installationImages) pictures.push_back(picture.toJson());
    out["installationImages"] = pictures;
  }
  // Written after the pictures, so an "installationImages" key inside data would replace them.
  // splitData never puts that key into data.
  for (const auto& [key, value] : data.items()) out[key] = value;
  return out;
}

// The reverse of dataJson: takes the pictures out of the stored object and leaves the other
// entries in their order.
std::pair<nlohmann::ordered_json, std::optional<std::vector<MidReportEncodedPicture>>> MidReportData::splitData(
    const nlohmann::ordered_json& stored) {
  if (!stored.is_object()) throw std::invalid_argument("Report data is not an object");
  nlohmann::ordered_json data = nlohmann::ordered_json::object();
  std::optional<std::vector<MidReportEncodedPicture>> pictures;
  for (const auto& [key, value] : stored.items()) {
    if (key != "installationImages") {
      data[key] = value;
      continue;
    }
    if (!value.is_array()) throw std::invalid_argument("installationImages is not a list");
    // Creates the list before reading its elements, so a stored empty array gives an empty list
    // and not nullopt.
    pictures.emplace();
    for (const auto& element : value) pictures->push_back(MidReportEncodedPicture::fromJson(element));
  }
  return {std::move(data), std::move(pictures)};
}

namespace {
struct TypeNames {
  ReportType type;
  const char* cloudValue;
  const char* logSearchName;
};
// The rows must stay in the order of ReportType, since the two name lookups below index by enum
// value; only reportTypeFromValue searches the rows.
constexpr TypeNames kTypes[] = {{ReportType::mid, "MID", "MID_REPORT"},
                                {ReportType::performance, "PERFORMANCE", "PERFORMANCE_REPORT"},
                                {ReportType::calibration, "CALIBRATION", "CALIBRATION_CERTIFICATE"},
                                {ReportType::commissioning, "COMMISSIONING", "COMMISSIONING_REPORT"}};
}  // namespace

std::string reportTypeCloudValue(ReportType type) { return kTypes[static_cast<int>(type)].cloudValue; }
std::string reportTypeLogSearchName(ReportType type) { return kTypes[static_cast<int>(type)].logSearchName; }

ReportType reportTypeFromValue(const std::string& value) {
  for (const auto& t : kTypes)
    if (value == t.cloudValue) return t.type;
  throw std::invalid_argument("Unknown report type " + value);
}

std::optional<int> MidReportException::httpStatus() const {
  if (!rootCause()) return std::nullopt;
  // An exception_ptr cannot be inspected directly, so the cause is rethrown here to learn its
  // type. Any cause other than an HTTP exception ends as nullopt.
  try {
    std::rethrow_exception(rootCause());
  } catch (const cloud::HalvexHttpException& e) {
    // The raw status number is preferred; the enum is used only without one, and its unknown value
    // yields no status.
    if (e.statusValue()) return e.statusValue();
    if (e.statusCode() && *e.statusCode() != HalvexHttpStatusCode::unknown) return http_status::code(*e.statusCode());
  } catch (...) {
  }
  return std::nullopt;
}

std::exception_ptr MidReportException::fromHttpException(const CorrelationId& id, const cloud::HalvexHttpException& e,
                                                         std::exception_ptr cause) {
  // Tested before the status, so a missing connection is reported as such whatever status the
  // exception carries.
  if (dynamic_cast<const cloud::NoInternetConnectionException*>(&e))
    return std::make_exception_ptr(NoNetworkException(id, cause));
  // With neither a number nor a code the status becomes -1, which matches no case and ends as
  // GenericException.
  int status = e.statusValue().value_or(e.statusCode() ? http_status::code(*e.statusCode()) : -1);
  switch (status) {
    case 503: return std::make_exception_ptr(CloudDownException(id, cause));
    case 403:
      // The body decides between two meanings of 403: an empty one stands for an unknown device,
      // one with text for a missing role.
      return e.body().empty() ? std::make_exception_ptr(UnknownDeviceException(id, cause))
                              : std::make_exception_ptr(MidRoleMissingException(id, cause));
    case 401: return std::make_exception_ptr(InvalidLoginException(id, cause));
    case 400: return std::make_exception_ptr(InvalidRequestException(id, cause));
    case 404: return std::make_exception_ptr(UnknownTemplateException(id, cause));
    case 409:
    case 423:
    case 429: return std::make_exception_ptr(RecoverableException(id, cause));
    default: return std::make_exception_ptr(GenericException(id, cause));
  }
}

}  // namespace halvex::report
