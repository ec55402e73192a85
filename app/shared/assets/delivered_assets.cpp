/*
 * Maps asset names to files below the assets folder and lists the names found there. Both
 * directions use the "assets/" prefix, which is optional when a name is looked up.
 */
#include "shared/assets/delivered_assets.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "shared/assets/assets_directory.h"

namespace halvex::files {
namespace {
constexpr std::string_view kAssetPrefix = "assets/";
}  // namespace

std::filesystem::path deliveredAssetFile(const std::string& assetName) {
  std::string_view name = assetName;
  if (name.substr(0, kAssetPrefix.size()) == kAssetPrefix) name.remove_prefix(kAssetPrefix.size());
  // Normalising first resolves inner dots: "assets/a/../b" becomes "b", while "assets/../x"
  // becomes "../x" and is refused.
  auto relative = std::filesystem::path(name).lexically_normal();
  if (relative.is_absolute() || relative.empty() || *relative.begin() == "..")
    throw std::invalid_argument("Not a delivered asset: " + assetName);
  return assetsDirectory() / relative;
}

std::vector<std::string> deliveredAssetNames() {
  std::vector<std::string> names;
  auto root = assetsDirectory();
  // With the error code form a missing folder yields an empty list instead of an exception.
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::end(it);
       it.increment(ec))
    if (it->is_regular_file()) names.push_back(std::string(kAssetPrefix) + it->path().lexically_relative(root).generic_string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace halvex::files
