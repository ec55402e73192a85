/*
 * Turns a settings file into one JSON object and back, leaving locking and replacing to the
 * locked-file functions. A load reads the stored bytes, passes them through fromStored and parses
 * them; a save runs the same path backwards through toStored, and an update does both under one
 * lock. Two subclasses supply folder, file name and messages and, for the protected file, the byte
 * conversion. Internal exception types keep protection failures apart from file and format ones,
 * so that load and update can decide whether content is kept, deleted or replaced.
 */
#include "infrastructure/storage/json_file_map_storage.h"

#include <system_error>

#include "infrastructure/storage/storage_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::storage {
namespace {

// A failure of the data protection, kept apart from file-system and format failures.
struct ProtectionFailure {
  // The original exception, whatever its type, to be attached later to the storage exception that
  // callers see.
  std::exception_ptr cause;
};

// Catches everything because the protection functions may throw any type: a json or system error
// of theirs would otherwise land in the wrong catch block of load or update.
template <typename F>
Bytes guarded(const F& fn, const Bytes& bytes) {
  try {
    return fn(bytes);
  } catch (...) {
    throw ProtectionFailure{std::current_exception()};
  }
}

// Thrown by decode for valid JSON of another kind, such as [1,2] or null, which cannot serve as a
// key-value map.
struct NotAnObject {};

// Content a change cannot read for a passing reason: the change fails and the content stays.
struct UnreadableContent {
  std::exception_ptr cause;
};

// The settings files are the user's own: nobody else reads them.
constexpr unsigned kSettingsFilePermissions = 0600;

// Inherits the pass-through byte conversions, so the file holds the JSON text itself.
class ClearTextJsonFileMapStorage final : public JsonFileMapStorage {
public:
  ClearTextJsonFileMapStorage(std::shared_ptr<StoragePathProvider> paths, logging::LoggerPtr logger)
      : JsonFileMapStorage(std::move(paths), std::move(logger)) {}

protected:
  QCoro::Task<std::filesystem::path> folder() override { co_return co_await paths_->getSettingsDirectory(); }
  const char* fileName() const override { return "local_storage.dat"; }
  const char* loadFailureMessage() const override { return "Failed to load data, corrupted file deleted"; }
  const char* saveFailureMessage() const override { return "Failed to save data"; }
};

class EncryptedJsonFileMapStorage final : public JsonFileMapStorage {
public:
  EncryptedJsonFileMapStorage(std::shared_ptr<StoragePathProvider> paths, ByteProtection protection,
                              logging::LoggerPtr logger)
      : JsonFileMapStorage(std::move(paths), std::move(logger)), protection_(std::move(protection)) {}

protected:
  QCoro::Task<std::filesystem::path> folder() override { co_return co_await paths_->getSecretsDirectory(); }
  const char* fileName() const override { return "secure_local_storage.dat"; }
  Bytes toStored(const Bytes& plain) const override { return guarded(protection_.protect, plain); }
  Bytes fromStored(const Bytes& stored) const override {
    // Empty input skips unprotect: a missing or newly created file holds nothing protected, and
    // decode then reads it as an empty map instead of a protection failure.
    return stored.empty() ? stored : guarded(protection_.unprotect, stored);
  }
  const char* loadFailureMessage() const override { return "Failed to load encrypted data, corrupted file deleted"; }
  const char* unusableKeyMessage() const override { return "Failed to load encrypted data, file kept"; }
  const char* saveFailureMessage() const override { return "Failed to save encrypted data"; }
  // The parser's own text quotes what it last read: decrypted secrets.
  std::string describeFormatError(const nlohmann::json::exception& error) const override {
    std::string text = "[json.exception.id " + std::to_string(error.id) + "]";
    // Only a parse error has a position; a syntax error at byte 17 gives "[json.exception.id 101]
    // parse error at byte 17", other errors the id alone.
    if (auto* parse = dynamic_cast<const nlohmann::json::parse_error*>(&error))
      text += " parse error at byte " + std::to_string(parse->byte);
    return text;
  }
  // Builds a new exception instead of passing on the current one, because ReadStorageException
  // carries the cause along and the parser's text would travel with it.
  std::exception_ptr formatErrorCause(const nlohmann::json::exception& error) const override {
    return std::make_exception_ptr(std::runtime_error(describeFormatError(error)));
  }
  bool isDamaged(const std::exception_ptr& failure) const override {
    // Emptiness is tested first, since calling an empty std::function throws
    // std::bad_function_call.
    return !protection_.isDamagedData || protection_.isDamagedData(failure);
  }

private:
  ByteProtection protection_;
};

}  // namespace

// A null logger is replaced here, so the methods can use logger_ without a check.
JsonFileMapStorage::JsonFileMapStorage(std::shared_ptr<StoragePathProvider> paths, logging::LoggerPtr logger)
    : paths_(std::move(paths)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLoggerByName("JsonFileMapStorage")) {}

std::shared_ptr<JsonFileMapStorage> JsonFileMapStorage::clearText(std::shared_ptr<StoragePathProvider> paths,
                                                                  logging::LoggerPtr logger) {
  return std::make_shared<ClearTextJsonFileMapStorage>(std::move(paths), std::move(logger));
}

std::shared_ptr<JsonFileMapStorage> JsonFileMapStorage::encrypted(std::shared_ptr<StoragePathProvider> paths,
                                                                  ByteProtection protection,
                                                                  logging::LoggerPtr logger) {
  return std::make_shared<EncryptedJsonFileMapStorage>(std::move(paths), std::move(protection), std::move(logger));
}

QCoro::Task<std::filesystem::path> JsonFileMapStorage::filePath() {
  auto directory = co_await folder();
  // Symbolic links are resolved first, so that a replacing rename hits the file a link points to
  // and not the link; weakly, because the file may not exist yet.
  co_return std::filesystem::weakly_canonical(directory / fileName());
}

// Stored bytes to the map: ProtectionFailure, json parse errors (also for bad UTF-8) or NotAnObject.
JsonMap JsonFileMapStorage::decode(const Bytes& stored) const {
  Bytes plain = fromStored(stored);
  // Zero bytes count as no settings; the parser would reject them as a syntax error.
  if (plain.empty()) return JsonMap::object();
  JsonMap map = JsonMap::parse(plain.begin(), plain.end());
  if (!map.is_object()) throw NotAnObject{};
  return map;
}

// A map with a set to 1 becomes the seven bytes {"a":1} before toStored converts them.
Bytes JsonFileMapStorage::encode(const JsonMap& map) const {
  std::string text = map.dump();  // compact; a text that is not valid UTF-8 fails here
  return toStored(Bytes(text.begin(), text.end()));
}

std::string JsonFileMapStorage::describeFormatError(const nlohmann::json::exception& error) const {
  return error.what();
}

std::exception_ptr JsonFileMapStorage::formatErrorCause(const nlohmann::json::exception&) const {
  return std::current_exception();
}

bool JsonFileMapStorage::isDamaged(const std::exception_ptr&) const { return true; }

void JsonFileMapStorage::deleteFile(const std::filesystem::path& path, const Bytes& readContent) const {
  // A content another process wrote since our read is not the corrupted one: it stays.
  removeLockedIfUnchanged(path, readContent);
}

QCoro::Task<JsonMap> JsonFileMapStorage::load() {
  auto path = co_await filePath();
  Bytes stored;
  try {
    // A missing file gives empty bytes, not an exception. The lock is released again before
    // decoding, so another process may write in between; that is why deleteFile gets these bytes
    // to compare.
    stored = readLocked(path);
  } catch (const std::system_error& e) {
    logger_->error("Error loading data from file: {Error}", {e.what()});
    // Nothing is deleted here, since a failed read says nothing about the content.
    co_return JsonMap::object();
  }
  // Saves never leave an empty file behind, so an empty one has lost its content somewhere else.
  if (stored.empty() && std::filesystem::exists(path)) logger_->warning("Settings file is empty, read as no settings");
  try {
    co_return decode(stored);
  } catch (const NotAnObject&) {
    logger_->error("Read JSON is not an object, corrupted file deleted");
    deleteFile(path, stored);
    throw ReadStorageException("Read JSON is not an object.");
  } catch (const nlohmann::json::exception& e) {
    logger_->error("Error loading data from file: {Error}", {describeFormatError(e)});
    auto cause = formatErrorCause(e);
    deleteFile(path, stored);
    throw ReadStorageException(loadFailureMessage(), cause);
  } catch (const ProtectionFailure& f) {
    logger_->error("Error decrypting data: {Error}", {describeThrown(f.cause)});
    // Only content the protection calls damaged goes; a key that cannot be used now leaves it.
    if (!isDamaged(f.cause)) throw ReadStorageException(unusableKeyMessage(), f.cause);
    deleteFile(path, stored);
    throw ReadStorageException(loadFailureMessage(), f.cause);
  }
}

// Converts three kinds of failure; another exception, such as a std::logic_error thrown by the
// change given to update, passes through unchanged.
void JsonFileMapStorage::reportingSaveFailures(const std::function<void()>& write) const {
  try {
    write();
  } catch (const std::system_error& e) {
    logger_->error("Error saving data to file: {Error}", {e.what()});
    throw WriteStorageException(saveFailureMessage(), std::current_exception());
  } catch (const ProtectionFailure& f) {
    logger_->error("Error encrypting data: {Error}", {describeThrown(f.cause)});
    throw WriteStorageException(saveFailureMessage(), f.cause);
  } catch (const UnreadableContent& u) {
    // Not logged here, because update has already logged the cause.
    throw WriteStorageException(saveFailureMessage(), u.cause);
  }
}

QCoro::Task<void> JsonFileMapStorage::save(JsonMap map) {
  auto path = co_await filePath();
  // The map is encoded before writeLocked is entered, so a failing protection leaves the file
  // untouched.
  reportingSaveFailures([&] { writeLocked(path, encode(map), WriteMode::replace, kSettingsFilePermissions); });
}

QCoro::Task<JsonMap> JsonFileMapStorage::update(std::function<void(JsonMap&)> change) {
  auto path = co_await filePath();
  // Declared outside the lambdas because it is both what gets encoded and what is returned.
  JsonMap written;
  reportingSaveFailures([&] {
    // The callback gets what the file holds once the lock is ours, empty if it was just created.
    // With {"a":1} in the file and a change that sets b to 2, written becomes {"a":1,"b":2}.
    updateLocked(path, [&](const Bytes& current) {
      // Undecodable content is replaced rather than deleted: the lock is ours until the write.
      try {
        written = decode(current);
      } catch (const ProtectionFailure& f) {
        logger_->error("Error decrypting data: {Error}", {describeThrown(f.cause)});
        // Leaving the callback by an exception ends updateLocked before it writes, so the file
        // keeps its bytes.
        if (!isDamaged(f.cause)) throw UnreadableContent{f.cause};  // the content may be fine
        // From here the change starts with no keys, and what it adds is all the new file will
        // hold.
        written = JsonMap::object();
      } catch (const NotAnObject&) {
        logger_->error("Read JSON is not an object, corrupted content replaced");
        written = JsonMap::object();
      } catch (const nlohmann::json::exception& e) {
        logger_->error("Error loading data from file: {Error}", {describeFormatError(e)});
        written = JsonMap::object();
      }
      change(written);
      return encode(written);
    }, kSettingsFilePermissions);
  });
  // Reached only after a successful write, so the caller may take the map as the file's content.
  co_return written;
}

}  // namespace halvex::storage
