#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "shared/storage/storage_path_provider.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::storage {

// Builds the program's StoragePathProvider once: the application name with build information and
// the folder of the background agent's programs.
class StoragePathProviderBuilder {
public:
  // agentDirectoryOverride: used when that folder exists; empty in the delivered program.
  explicit StoragePathProviderBuilder(std::filesystem::path agentDirectoryOverride = {});
  std::shared_ptr<StoragePathProvider> build() const;

private:
  std::filesystem::path agentDirectoryOverride_;
};

class StoragePathProviderBuilderFactory {
public:
  static StoragePathProviderBuilder create();
};

// The fixed application name "Ovrella" with the build's cloud target and kind appended.
std::string storageAppName();
// The folder holding the running program (the resolved executable's parent).
std::filesystem::path applicationDirectory();

void addStoragePathProvider(ioc::ServiceCollection& services);

}  // namespace halvex::storage
