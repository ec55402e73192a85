#pragma once
#include <cstdint>
#include <filesystem>

#include "application/services/storage/asset_loader.h"

namespace halvex::files {

// Reads the file at the path from disk as UTF-8 text; failures pass through as
// std::filesystem::filesystem_error. A link or anything but a regular file in the file's place is
// refused: the file is opened inside its folder without following links. So is a file larger than
// any profile, before it is read.
class FileAssetLoader final : public AssetLoader {
public:
  static constexpr std::uintmax_t kMaxFileSize = 32u << 20;

  QCoro::Task<std::string> loadAsset(std::string path) const override;
  // Also refused: a file that lies outside the folder once the links of its folders are resolved.
  QCoro::Task<std::string> loadAssetInside(std::string folder, std::string path) const override;
};

// Whether the file's path lies below the folder's, both taken as written (no link resolved).
bool isInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& file);

}  // namespace halvex::files
