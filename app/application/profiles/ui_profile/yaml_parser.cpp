/*
 * Loads a YAML document, merges its imports and, in read, turns the merged map into a
 * UiProfileDto. Only the imports have a fallback; a failure to load or parse the document itself
 * goes straight to the caller.
 */
#include "application/profiles/ui_profile/yaml_parser.h"

#include "application/profiles/ui_profile/import_files_parser.h"
#include "domain/profiles/profile_exception.h"

namespace halvex {

QCoro::Task<PlainValue> YamlParser::readMerged(std::string path, std::string fallbackPath) {
  const std::string text = co_await loader_->loadAsset(path);
  PlainValue document = parseYamlMapping(text);
  try {
    ImportFilesParser imports(loader_, path, document);
    PlainValue merged = co_await imports.importFilesToUiProfile();
    co_return merged;
  } catch (const InvalidProfileException&) {
    if (!fallbackLoader_) throw;
  }
  // Starts from the unmerged document, as the first parser worked on its own copy. It stands after
  // the handler because co_await is not allowed inside a catch block.
  ImportFilesParser fallback(fallbackLoader_, fallbackPath, document);
  PlainValue merged = co_await fallback.importFilesToUiProfile();
  co_return merged;
}

QCoro::Task<UiProfileDto> YamlParser::read(std::string path, std::string fallbackPath) {
  PlainValue merged = co_await readMerged(std::move(path), std::move(fallbackPath));
  co_return UiProfileDto::fromJson(merged);
}

}  // namespace halvex
