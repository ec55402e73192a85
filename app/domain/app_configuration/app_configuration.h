#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "shared/exceptions/halvex_exception.h"

namespace halvex::app_configuration {

// A colour as its 32-bit ARGB value.
struct Color {
  std::uint32_t argb = 0;
  bool operator==(const Color&) const = default;
};

// The brand and region configuration the program is built for; fixed for the process.
struct AppConfiguration {
  std::string configurationName;
  Color primaryColor;
  Color secondaryColor;
  std::string contactSupportLink;
  bool quickGuideEnabled = true;
  std::string howToVideosLink;
  std::string faqLink;
  bool cloudSupported = true;
  std::string licenseName;
  std::string icpText;
  // Build settings of the help and ICP rules.
  std::string quickGuideBaseUrl;
  std::vector<std::string> mainlandChinaPackageNames;
};

enum class HelpResourceType { quickGuide, howToVideos, faq, contactSupport };

class AppConfigurationException : public HalvexException {
  using HalvexException::HalvexException;
};
class NoValidLicenseAgreementFoundException : public HalvexException {
  using HalvexException::HalvexException;
};

// Upper-cases the text and drops every "#"; six digits get "FF" (opaque) in front; eight digits
// are the ARGB value. Anything else: ArgumentError "Invalid hex color: " + the text.
Color hexToColor(const std::string& text);

}  // namespace halvex::app_configuration
