#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include "infrastructure/storage/file_asset_loader.h"
#include "infrastructure/storage/root_bundle_asset_loader.h"
#include "shared/assets/delivered_assets.h"

namespace halvex::files {
namespace {

std::string readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::filesystem::filesystem_error("Cannot open file", path, std::make_error_code(std::errc::no_such_file_or_directory));
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

QCoro::Task<std::string> FileAssetLoader::loadAsset(std::string path) const { co_return readWhole(path); }

QCoro::Task<std::string> RootBundleAssetLoader::loadAsset(std::string path) const {
  try {
    co_return readWhole(deliveredAssetFile(path));
  } catch (...) {
    throw FileMissingException(std::nullopt, std::current_exception());
  }
}

}  // namespace halvex::files
