#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "application/services/storage/asset_loader.h"
#include "shared/assets/delivered_assets.h"

namespace halvex::files {

// Loads a delivered text asset by its name ("assets/licenses/x.html"); any failure becomes
// FileMissingException.
class RootBundleAssetLoader final : public AssetLoader {
public:
  QCoro::Task<std::string> loadAsset(std::string path) const override;
};

}  // namespace halvex::files
