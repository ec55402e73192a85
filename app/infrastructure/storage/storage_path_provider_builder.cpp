/*
 * Works out the two values a StoragePathProviderLinux needs, the agent's folder and the
 * application name, and registers the built provider as a singleton.
 */
#include "infrastructure/storage/storage_path_provider_builder.h"

#include "infrastructure/storage/storage_path_provider_linux.h"
#include "shared/ioc/service_provider.h"
#include "shared/platform_information/app_name_build_info.h"

namespace halvex::storage {

std::string storageAppName() {
  return platform_information::AppNameBuildInfo::appendBuildInfo("Ovrella", env::SharedEnv::cloudTarget(),
                                                                 env::SharedEnv::appKind());
}

std::filesystem::path applicationDirectory() {
  // /proc/self/exe links to the running executable, so a start through a symbolic link still gives
  // the real folder. canonical throws when the link cannot be resolved.
  return std::filesystem::canonical("/proc/self/exe").parent_path();
}

StoragePathProviderBuilder::StoragePathProviderBuilder(std::filesystem::path agentDirectoryOverride)
    : agentDirectoryOverride_(std::move(agentDirectoryOverride)) {}

std::shared_ptr<StoragePathProvider> StoragePathProviderBuilder::build() const {
  std::error_code ignored;
  std::filesystem::path agentPath;
  // A failing check counts as no folder. For a program in /opt/x/bin the other branch gives
  // /opt/x/sync_agent; weakly_canonical accepts a missing folder, which getAgentBinariesDirectory
  // reports later.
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
