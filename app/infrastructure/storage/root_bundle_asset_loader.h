#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "application/services/storage/asset_loader.h"

namespace halvex::files {

// Loads a delivered text asset by its name ("assets/licenses/x.html"); any failure becomes
// FileMissingException.
class RootBundleAssetLoader final : public AssetLoader {
public:
  QCoro::Task<std::string> loadAsset(std::string path) const override;
};

// The file of a delivered asset name (names begin with "assets/"; they may not leave the folder).
std::filesystem::path deliveredAssetFile(const std::string& assetName);
// The names of all delivered assets ("assets/..."), sorted: the asset manifest.
std::vector<std::string> deliveredAssetNames();

}  // namespace halvex::files
