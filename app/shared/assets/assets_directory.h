#pragma once
#include <filesystem>
#include <optional>

namespace halvex {

// The folder of the delivered assets: "assets" beside the app library (data/assets). Tests and
// tools point it elsewhere with the override or the environment variable HALVEX_ASSETS_DIR.
std::filesystem::path assetsDirectory();
void setAssetsDirectoryOverride(std::optional<std::filesystem::path> directory);

}  // namespace halvex
