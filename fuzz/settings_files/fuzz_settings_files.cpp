// Puts arbitrary content into each settings file and does what the program does with it: a load,
// then a change merged under the file's lock, then a load again. A load gives an object or is
// refused with ReadStorageException; after the change the file must load, hold the change and
// every key the first load found. The first input byte picks the file; for the protected one it
// also picks how the stand-in protection fails (damaged content or an unusable key).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <optional>

#include "infrastructure/storage/json_file_map_storage.h"
#include "infrastructure/storage/storage_exception.h"
#include "shared/logging/logger_factory_instance.h"

namespace {

using namespace halvex::storage;
namespace fs = std::filesystem;

class FixedFolder final : public StoragePathProvider {
public:
  explicit FixedFolder(fs::path folder) : folder_(std::move(folder)) {}
  QCoro::Task<fs::path> getLogFileDirectory() override { co_return fs::path(folder_); }
  QCoro::Task<fs::path> getDatabaseDirectory() override { co_return fs::path(folder_); }
  QCoro::Task<fs::path> getExternalProfilesDirectory() override { co_return fs::path(folder_); }
  QCoro::Task<fs::path> getSettingsDirectory() override { co_return fs::path(folder_); }
  QCoro::Task<fs::path> getSecretsDirectory() override { co_return fs::path(folder_); }
  QCoro::Task<fs::path> getReportsDirectory() override { co_return fs::path(folder_); }
  QCoro::Task<fs::path> getDocumentsDirectory() override { co_return fs::path(folder_); }
  QCoro::Task<fs::path> getAgentBinariesDirectory() override { co_return fs::path(folder_); }

private:
  fs::path folder_;
};

struct Unusable : std::runtime_error {
  Unusable() : std::runtime_error("key unusable") {}
};

// XOR stand-in; the byte 0x00 at the start means damaged content, 0x01 an unusable key.
ByteProtection protection() {
  return {[](const Bytes& plain) {
            Bytes out{'P'};
            for (auto b : plain) out.push_back(b ^ 0x5A);
            return out;
          },
          [](const Bytes& stored) {
            if (stored.front() == 0x01) throw Unusable();
            if (stored.front() != 'P') throw std::runtime_error("damaged");
            Bytes out;
            for (auto it = stored.begin() + 1; it != stored.end(); ++it) out.push_back(*it ^ 0x5A);
            return out;
          },
          [](const std::exception_ptr& failure) {
            try {
              std::rethrow_exception(failure);
            } catch (const Unusable&) {
              return false;
            } catch (...) {
              return true;
            }
          }};
}

// The storage's coroutines never wait here (the folder is at hand, the file calls are blocking),
// so a task has finished when the call returns; no event loop is needed.
template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& error) {
  try {
    value = co_await std::move(task);
  } catch (...) {
    error = std::current_exception();
  }
}

template <typename T>
T run(QCoro::Task<T> task) {
  std::optional<T> value;
  std::exception_ptr error;
  capture(std::move(task), value, error);
  if (error) std::rethrow_exception(error);
  if (!value) std::abort();  // it waited after all
  return std::move(*value);
}

const fs::path& folder() {
  static const fs::path path = [] {
    auto p = fs::temp_directory_path() / ("halvex-settings-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool secure = data[0] & 1;
  auto paths = std::make_shared<FixedFolder>(folder());
  auto storage = secure ? JsonFileMapStorage::encrypted(paths, protection()) : JsonFileMapStorage::clearText(paths);
  const fs::path file = folder() / (secure ? "secure_local_storage.dat" : "local_storage.dat");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  const bool unusableKey = secure && size > 1 && data[1] == 0x01;
  std::optional<JsonMap> before;
  try {
    before = run(storage->load());
  } catch (const ReadStorageException&) {
  }
  if (unusableKey && !fs::exists(file)) __builtin_trap();  // only damage deletes the secrets
  try {
    run(storage->update([](JsonMap& map) { map["fuzz-key"] = "fuzz-value"; }));
  } catch (const WriteStorageException&) {
    if (!unusableKey) __builtin_trap();
    return 0;
  } catch (const nlohmann::json::type_error&) {
    return 0;  // a stored text that is not UTF-8 cannot be written as JSON again
  }
  if (unusableKey) __builtin_trap();  // the change would have replaced secrets it could not read
  const JsonMap after = run(storage->load());
  if (after.value("fuzz-key", "") != "fuzz-value") __builtin_trap();
  if (before)
    for (const auto& [key, value] : before->items())
      if (key != "fuzz-key" && (!after.contains(key) || after.at(key) != value)) __builtin_trap();
  return 0;
}
