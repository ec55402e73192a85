/*
 * Merges the lists of imported YAML files into the document that names them.
 * importFilesToUiProfile takes checked paths from compileImportPaths, starts every load, awaits
 * them in order and passes the parsed results to merge, which works on a copy of document_. A
 * failed load does not stop the others: each gets its own log line, and the first one becomes the
 * cause of the exception thrown at the end. Nothing is merged unless all imports could be read.
 */
#include "application/profiles/ui_profile/import_files_parser.h"

#include <algorithm>

#include "domain/profiles/profile_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

// Other keys of an import are skipped without an error. That includes its own "importFiles", which
// is why imports do not nest.
const std::vector<std::string>& supportedImportKeys() {
  static const std::vector<std::string> keys = {"strings", "parameters", "configuredWorkflows"};
  return keys;
}

// Keeps the trailing slash so that an entry can be appended directly: "a/b.yaml" gives "a/", and a
// bare file name gives an empty folder.
std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string fileNameOf(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Relative, without "..": an import can only name files beside the importing document or below it.
bool staysInsideFolder(const std::string& entry) {
  if (entry.empty() || entry[0] == '/') return false;
  if (entry.size() >= 2 && entry[1] == ':') return false;  // a drive letter
  size_t start = 0;
  // Compares whole segments, so "a/../b" is refused while "a..b/c" passes. After the last segment
  // start becomes size + 1, which ends the loop before compare could be given a position out of
  // range.
  while (start <= entry.size()) {
    const auto end = std::min(entry.find('/', start), entry.size());
    if (entry.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// One import read and parsed; a failure of either is kept in the task.
QCoro::Task<PlainValue> loadImport(std::shared_ptr<const files::AssetLoader> loader, std::string folder, std::string path) {
  // The parameters are taken by value so that they live in the coroutine frame: the folder passed
  // in is a temporary that is gone before the load ends.
  std::string text = co_await loader->loadAssetInside(std::move(folder), std::move(path));
  co_return parseYamlMapping(text);
}

const PlainValue& requireListValue(const PlainValue& value, const std::string& key) {
  if (!value.is_array()) throw TypeMismatchError("Expected a list for \"" + key + "\", found " + kindName(value));
  return value;
}

}  // namespace

ImportFilesParser::ImportFilesParser(std::shared_ptr<const files::AssetLoader> loader, std::string path,
                                     PlainValue document, logging::LoggerPtr logger)
    : loader_(std::move(loader)), path_(std::move(path)), document_(std::move(document)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("ImportFilesParser")) {}

std::vector<std::string> ImportFilesParser::compileImportPaths() const {
  std::vector<std::string> paths;
  const auto* imports = plain::find(document_, "importFiles");
  // A missing or null "importFiles" means no imports; any other kind than a list is an error.
  if (!imports || imports->is_null()) return paths;
  if (!imports->is_array()) throw TypeMismatchError("Expected a list for \"importFiles\", found " + kindName(*imports));
  const std::string folder = folderOf(path_);
  for (const auto& item : *imports) {
    if (!item.is_string()) throw TypeMismatchError("Expected a text in \"importFiles\", found " + kindName(item));
    std::string entry = item.get<std::string>();
    // Must come before the check, which splits at '/' only: "..\x.yaml" becomes "../x.yaml" and is
    // refused. The message still shows the text as written.
    std::replace(entry.begin(), entry.end(), '\\', '/');
    if (!staysInsideFolder(entry))
      throw InvalidProfileException("Import file " + item.get<std::string>() +
                                    " refused: imports must be relative paths inside the profile's folder");
    std::string full = folder + entry;
    // Loading the same path twice would make merge reject its named entries as repeated, so a path
    // is kept once, at its first place.
    if (std::find(paths.begin(), paths.end(), full) == paths.end()) paths.push_back(std::move(full));
  }
  return paths;
}

PlainValue ImportFilesParser::merge(const std::vector<PlainValue>& imports) const {
  PlainValue result = document_;
  for (const auto& imported : imports) {
    for (auto it = imported.begin(); it != imported.end(); ++it) {
      const std::string& key = it.key();
      if (std::find(supportedImportKeys().begin(), supportedImportKeys().end(), key) == supportedImportKeys().end())
        continue;
      auto existing = result.find(key);
      // A key the document lacks is taken over whole from the first import that has it; later
      // imports then add to that list.
      if (existing == result.end()) {
        result[key] = it.value();
        continue;
      }
      // This reference stays valid during the appends below, since they grow the inner list and
      // not result itself.
      auto& list = *existing;
      requireListValue(list, key);
      requireListValue(it.value(), key);
      logger_->info("Imported property {Key} has been added before. Will add new, distinct values from property's list.",
                    {key});
      for (const auto& entry : it.value()) {
        if (!entry.is_object()) throw TypeMismatchError("Expected a map in \"" + key + "\", found " + kindName(entry));
        const PlainValue* name = plain::find(entry, "name");
        // The list already holds the entries added so far, so a name repeated within one import is
        // caught too: with "A" present and "B", "B" imported, the second "B" is refused. A missing
        // name counts as null, so two unnamed entries also collide.
        const bool repeated = std::any_of(list.begin(), list.end(), [&](const PlainValue& present) {
          if (!present.is_object()) throw TypeMismatchError("Expected a map in \"" + key + "\", found " + kindName(present));
          const PlainValue* other = plain::find(present, "name");
          return (name ? *name : PlainValue()) == (other ? *other : PlainValue());
        });
        if (repeated) {
          const std::string message = "Duplicate entry for import property " + key + ": Entry with name " +
                                      (name ? textForm(*name) : std::string("null")) + " occurred more than once.";
          logger_->error("{Message}", {message});
          throw InvalidProfileException(message);
        }
        list.push_back(entry);
      }
    }
  }
  return result;
}

// Members are used after the awaits, so the parser has to outlive the returned task.
QCoro::Task<PlainValue> ImportFilesParser::importFilesToUiProfile() {
  const std::vector<std::string> paths = compileImportPaths();
  // Tasks start when made: every import is loading before the first one is awaited. They are
  // awaited in path order, so the merge and the log lines do not depend on which ends first.
  std::vector<QCoro::Task<PlainValue>> loads;
  loads.reserve(paths.size());
  for (const auto& path : paths) loads.push_back(loadImport(loader_, folderOf(path_), path));
  std::vector<PlainValue> imports;
  std::exception_ptr firstFailure;
  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    try {
      imports.push_back(co_await std::move(loads[i]));
    } catch (...) {
      const std::string message = "Import file at " + path + " could not be opened or parsed as YAML";
      logger_->error("{Message}", {message});
      auto failure = std::make_exception_ptr(InvalidProfileException(message, std::current_exception()));
      // Keeps the failure that comes first in path order as the cause, and goes on so that the
      // remaining loads are awaited and logged.
      if (!firstFailure) firstFailure = failure;
    }
  }
  const std::string summary =
      "Import file(s) for UI Profile " + fileNameOf(path_) + " could not be opened or parsed as YAML";
  if (firstFailure) {
    logger_->error("{Message}", {summary});
    throw InvalidProfileException(summary, firstFailure);
  }
  // A repeated name found by merge is wrapped in the same summary as a failed load, with the
  // precise message kept as its cause.
  try {
    co_return merge(imports);
  } catch (const InvalidProfileException&) {
    logger_->error("{Message}", {summary});
    throw InvalidProfileException(summary, std::current_exception());
  }
}

}  // namespace halvex
