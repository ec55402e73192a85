#pragma once
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "infrastructure/storage/local_settings.h"
#include "infrastructure/storage/storage_path_provider_linux.h"
#include "shared/ioc/service_provider.h"
#include "support/temp_home.h"

namespace halvex::test {

// A global locator with the real storage folders (in a temp home) and LocalSettings; a test adds
// the services it needs with `extra` before the locator is built.
class SettingsFixture : public ::testing::Test {
protected:
  void buildLocator(const std::function<void(ioc::ServiceCollection&)>& extra = {}) {
    ioc::ServiceCollection services;
    services.addSingletonFactory<storage::StoragePathProvider>(
        [] { return std::make_shared<storage::StoragePathProviderLinux>("", "Ovrella"); });
    storage::addLocalSettingsAsync(services);
    if (extra) extra(services);
    ioc::setServiceLocator(services.buildServiceLocator());
  }
  void TearDown() override { ioc::setServiceLocator(nullptr); }

  std::filesystem::path settingsFile() const { return home.dataHome() / "Halvex" / "Ovrella" / "local_storage.dat"; }
  nlohmann::json fileContent() const {
    std::ifstream in(settingsFile());
    std::string text{std::istreambuf_iterator<char>(in), {}};
    return text.empty() ? nlohmann::json::object() : nlohmann::json::parse(text);
  }
  // Writes the file before the first read of the process, as another run would have left it.
  void givenFile(const nlohmann::json& content) {
    std::filesystem::create_directories(settingsFile().parent_path());
    std::ofstream(settingsFile()) << content.dump();
  }

  TempHome home;
};

}  // namespace halvex::test
