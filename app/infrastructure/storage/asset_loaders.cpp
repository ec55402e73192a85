#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "infrastructure/storage/file_asset_loader.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "shared/assets/assets_directory.h"

namespace halvex::files {
namespace {

std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::filesystem::filesystem_error("Cannot open file", path, std::make_error_code(std::errc::no_such_file_or_directory));
  return {std::istreambuf_iterator<char>(in), {}};
}

constexpr std::string_view kAssetPrefix = "assets/";

}  // namespace

QCoro::Task<std::string> FileAssetLoader::loadAsset(std::string path) const { co_return readWhole(path); }

std::filesystem::path deliveredAssetFile(const std::string& assetName) {
  std::string_view name = assetName;
  if (name.substr(0, kAssetPrefix.size()) == kAssetPrefix) name.remove_prefix(kAssetPrefix.size());
  auto relative = std::filesystem::path(name).lexically_normal();
  if (relative.is_absolute() || relative.empty() || *relative.begin() == "..")
    throw std::invalid_argument("Not a delivered asset: " + assetName);
  return assetsDirectory() / relative;
}

std::vector<std::string> deliveredAssetNames() {
  std::vector<std::string> names;
  auto root = assetsDirectory();
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec); !ec && it != std::filesystem::end(it);
       it.increment(ec))
    if (it->is_regular_file()) names.push_back(std::string(kAssetPrefix) + it->path().lexically_relative(root).generic_string());
  std::sort(names.begin(), names.end());
  return names;
}

QCoro::Task<std::string> RootBundleAssetLoader::loadAsset(std::string path) const {
  try {
    co_return readWhole(deliveredAssetFile(path));
  } catch (...) {
    throw FileMissingException(std::nullopt, std::current_exception());
  }
}

}  // namespace halvex::files
