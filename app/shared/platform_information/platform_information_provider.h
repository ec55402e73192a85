#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "shared/ioc/service_provider.h"

namespace halvex {

enum class PlatformAttribute { operatingSystemVersion, manufacturer, brand, model, installationSource, sdkVersion, device };

// Facts about this computer, read once per provider.
struct DeviceInfo {
  std::string operatingSystemVersion;  // "Debian GNU/Linux 12 (bookworm) (Kernel 6.1.0-18-amd64)"
  std::string manufacturer;            // machine maker from the firmware tables, "" when unknown
  std::string model;
  std::string computerName;            // the DNS host name
};

// The computer described for log-search events and the debug overlay.
class PlatformInformationProvider {
public:
  virtual ~PlatformInformationProvider() = default;
  // A new map on every call.
  virtual QCoro::Task<std::map<PlatformAttribute, std::string>> infos() = 0;
};

class PlatformInformationProviderImpl : public PlatformInformationProvider {
public:
  // `readDeviceInfo` is asked on the first call (and again after a failure).
  explicit PlatformInformationProviderImpl(std::function<DeviceInfo()> readDeviceInfo = {});
  QCoro::Task<std::map<PlatformAttribute, std::string>> infos() override;

private:
  std::function<DeviceInfo()> readDeviceInfo_;
  std::optional<DeviceInfo> cached_;
};

struct PlatformInformationProviderFactory {
  static std::shared_ptr<PlatformInformationProvider> createInstance();
};
void addPlatformInformationService(ioc::ServiceCollection& services);

namespace smbios {

class SmbiosError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Maker and model from a raw SMBIOS table (header of 8 bytes: calling method, major, minor, DMI
// revision, 32-bit length; then the structures): the system structure (type 1) when present and
// the major version is at least 2, else the baseboard (type 2), else two empty texts. A string
// number beyond the structure's strings or a string that is not UTF-8 throws SmbiosError.
std::pair<std::string, std::string> makerAndModel(const std::vector<uint8_t>& raw);

}  // namespace smbios

// This computer as read from the system: os-release and uname, the firmware tables (the raw
// table when readable, else the kernel's DMI identity files), the host name.
DeviceInfo readLinuxDeviceInfo();
std::string linuxVersionString(const std::string& osReleasePrettyName, const std::string& kernelRelease);

struct EnvironmentHelper {
  // The folder of the running program's executable. Programs that belong to the installation
  // (the agent, the bus monitor) are looked up here, never through the environment.
  static std::filesystem::path applicationDirectory();
};

}  // namespace halvex
