#pragma once
#include "application/services/storage/asset_loader.h"

namespace halvex::files {

// Reads the file at the path from disk as UTF-8 text; failures pass through as
// std::filesystem::filesystem_error. A link or anything but a regular file in the file's place is
// refused: the file is opened inside its folder without following links.
class FileAssetLoader final : public AssetLoader {
public:
  QCoro::Task<std::string> loadAsset(std::string path) const override;
};

}  // namespace halvex::files
