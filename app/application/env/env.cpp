#include "application/env/env.h"

#include <QUrl>

#include "build_config.h"
#include "shared/exceptions/state_error.h"

namespace halvex::env {
namespace {
std::string parsedUrl(const char* text) {
  QUrl url(QString::fromUtf8(text), QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
    throw StateError(std::string("Invalid endpoint in build settings: ") + text);
  return text;
}
}  // namespace

const std::string& Env::corvanBffBaseUrl() {
  static const std::string url = parsedUrl(build::kCorvanBffBaseUrl);
  return url;
}

const std::string& Env::halvexCloudBaseUrl() {
  static const std::string url = parsedUrl(build::kHalvexCloudBaseUrl);
  return url;
}

std::string HalvexUrls::cloudMaintenanceStatusUrl() { return build::kCloudMaintenanceStatusUrl; }

std::string HalvexUrls::redirectVudActivationUrl(const std::string& languageCode) {
  return Env::corvanBffBaseUrl() + "/redirect/vud-documentation?lang=" + languageCode;
}

std::string HalvexUrls::redirectDeleteAccountUrl() { return Env::corvanBffBaseUrl() + "/redirect/delete-account"; }

std::string HalvexUrls::redirectAccountSettingsUrl() {
  return Env::corvanBffBaseUrl() + "/redirect/account-settings";
}

std::string HalvexUrls::windowVersionUpdateUrl() { return Env::corvanBffBaseUrl() + "/redirect/download-app/windows"; }

}  // namespace halvex::env
