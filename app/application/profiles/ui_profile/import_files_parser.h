#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "application/services/storage/asset_loader.h"
#include "domain/profiles/ui_profile/plain_document.h"
#include "halvex_logging/logger.h"

namespace halvex {

// Adds the "strings", "parameters" and "configuredWorkflows" entries of the files a document
// imports to its own lists. Imports are one level deep, relative to the importing document and
// never outside its folder.
class ImportFilesParser {
public:
  ImportFilesParser(std::shared_ptr<const files::AssetLoader> loader, std::string path, PlainValue document,
                    logging::LoggerPtr logger = nullptr);

  // Throws InvalidProfileException (unreadable import, repeated name, refused path) or
  // TypeMismatchError (lists of the wrong kind).
  QCoro::Task<PlainValue> importFilesToUiProfile();

  // The paths of the imports in order, each once; throws InvalidProfileException for an absolute
  // path or one that leaves the importing document's folder.
  std::vector<std::string> compileImportPaths() const;

private:
  PlainValue merge(const std::vector<PlainValue>& imports) const;

  std::shared_ptr<const files::AssetLoader> loader_;
  std::string path_;
  PlainValue document_;
  logging::LoggerPtr logger_;
};

}  // namespace halvex
