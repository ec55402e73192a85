#pragma once
#include <string>

#include <QCoro/QCoroTask>

#include "shared/exceptions/halvex_exception.h"

namespace halvex::files {

// Reads a text either from the delivered assets or from a file on disk.
class AssetLoader {
public:
  virtual ~AssetLoader() = default;
  virtual QCoro::Task<std::string> loadAsset(std::string path) const = 0;
  // The text of a file that must lie inside the folder; a loader that can reach files through
  // links refuses those that lead out. The delivered assets hold no links of a user's.
  virtual QCoro::Task<std::string> loadAssetInside(std::string /*folder*/, std::string path) const {
    return loadAsset(std::move(path));
  }
};

// Failures of the asset loaders: a base of their own, apart from the file services' one.
class AssetFileException : public HalvexException {
  using HalvexException::HalvexException;
};
class FileMissingException : public AssetFileException {
  using AssetFileException::AssetFileException;
};

}  // namespace halvex::files
