#include "infrastructure/storage/storage_path_provider_builder.h"

#include <algorithm>
#include <cctype>

#include "build_config.h"
#include "infrastructure/storage/storage_path_provider_linux.h"
#include "shared/ioc/service_provider.h"

namespace halvex::storage {

std::string storageAppName() {
  std::string name = "Ovrella";
  std::string target = build::kCloudTarget;
  std::transform(target.begin(), target.end(), target.begin(), [](unsigned char c) { return std::toupper(c); });
  if (target != "PROD") name += " UAT";  // an unknown target is used as the test cloud
  const std::string kind = build::kAppKind;
  if (kind == "preview") name += " Preview";
  if (kind == "dev") name += " Dev";
  return name;
}

std::filesystem::path applicationDirectory() {
  return std::filesystem::canonical("/proc/self/exe").parent_path();
}

StoragePathProviderBuilder::StoragePathProviderBuilder(std::filesystem::path agentDirectoryOverride)
    : agentDirectoryOverride_(std::move(agentDirectoryOverride)) {}

std::shared_ptr<StoragePathProvider> StoragePathProviderBuilder::build() const {
  std::error_code ignored;
  std::filesystem::path agentPath;
  if (!agentDirectoryOverride_.empty() && std::filesystem::is_directory(agentDirectoryOverride_, ignored))
    agentPath = agentDirectoryOverride_;
  else  // there is no package identity on Linux: the agent sits beside the program's folder
    agentPath = std::filesystem::weakly_canonical(applicationDirectory() / ".." / "sync_agent");
  return std::make_shared<StoragePathProviderLinux>(agentPath, storageAppName());
}

StoragePathProviderBuilder StoragePathProviderBuilderFactory::create() { return StoragePathProviderBuilder(); }

void addStoragePathProvider(ioc::ServiceCollection& services) {
  services.addSingletonFactory<StoragePathProvider>([] { return StoragePathProviderBuilderFactory::create().build(); });
}

}  // namespace halvex::storage
