#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace halvex::files {

// The file of a delivered asset name (names begin with "assets/"; they may not leave the folder).
std::filesystem::path deliveredAssetFile(const std::string& assetName);
// The names of all delivered assets ("assets/..."), sorted: the asset manifest.
std::vector<std::string> deliveredAssetNames();

}  // namespace halvex::files
