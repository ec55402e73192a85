#include "infrastructure/data_access/database_generation_service.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <system_error>
#include <vector>

#include <QByteArray>

namespace halvex::data_access {

std::string generateDatabaseKey() {
  std::array<std::uint8_t, 32> bytes{};
  size_t filled = 0;
  while (filled < bytes.size()) {
    const auto got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "No random bytes for the database key");
    }
    filled += static_cast<size_t>(got);
  }
  const auto encoded = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
                           .toBase64(QByteArray::Base64UrlEncoding);
  return encoded.toStdString();
}

QCoro::Task<std::filesystem::path> DatabaseGenerationService::databaseFile() {
  co_return (co_await paths_->getDatabaseDirectory()) / kDatabaseFileName;
}

namespace {
QCoro::Task<DatabaseConnection::Opener> prepareOpener(std::shared_ptr<storage::StoragePathProvider> paths,
                                                     std::shared_ptr<storage::SecureLocalSettings> secrets) {
  const auto file = (co_await paths->getDatabaseDirectory()) / kDatabaseFileName;
  // The key is written only when it is made, in one step under the settings lock, so two
  // processes opening a new database at once agree on one key.
  const std::string keySetting = kDatabaseKeySetting;
  auto key = co_await secrets->tryGetString(keySetting);
  // A file opened without a key is a plain, unencrypted one: an empty stored key counts as none.
  if (key && key->empty()) {
    co_await secrets->deleteKey(keySetting);
    key.reset();
  }
  if (!key) {
    const std::string generated = generateDatabaseKey();
    key = co_await secrets->putIfAbsent(keySetting, generated);
  }
  co_return [file, key = *key]() {
    auto db = SqlDatabase::open(file, key);
    migrate(*db);
    return db;
  };
}
}  // namespace

std::unique_ptr<DatabaseConnection> DatabaseGenerationService::createDatabase() {
  return std::make_unique<DatabaseConnection>(
      [paths = paths_, secrets = secureSettings_] { return prepareOpener(paths, secrets); });
}

namespace {
void removeFileAndCompanions(const std::filesystem::path& file) {
  std::error_code ignored;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"})
    std::filesystem::remove(file.string() + suffix, ignored);
  if (std::filesystem::exists(file)) throw std::runtime_error("The database file could not be deleted");
}

// Set-aside files by their time of recovery, newest first: the stamp sorts as text, and a second
// recovery within the same second carries a further number ("-2", "-10") that sorts as a number.
std::vector<std::filesystem::path> setAsideFilesNewestFirst(const std::filesystem::path& file) {
  const std::string prefix = file.filename().string() + ".damaged-";
  std::vector<std::filesystem::path> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(file.parent_path(), error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) == 0 && it->is_regular_file(error)) found.push_back(it->path());
  }
  const auto order = [&prefix](const std::filesystem::path& path) {
    const std::string rest = path.filename().string().substr(prefix.size());
    const auto dash = rest.find('-');
    const std::string stamp = rest.substr(0, dash);
    long number = 1;
    if (dash != std::string::npos) {
      try {
        number = std::stol(rest.substr(dash + 1));
      } catch (const std::exception&) {
        number = 0;
      }
    }
    return std::make_pair(stamp, number);
  };
  std::sort(found.begin(), found.end(), [&](const auto& a, const auto& b) { return order(a) > order(b); });
  return found;
}

std::string utcStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}
}  // namespace

QCoro::Task<void> DatabaseGenerationService::deleteDatabase() {
  const auto file = co_await databaseFile();
  removeFileAndCompanions(file);
  const std::string keySetting = kDatabaseKeySetting;
  co_await secureSettings_->deleteKey(keySetting);
}

QCoro::Task<std::filesystem::path> DatabaseGenerationService::setAsideDatabase() {
  const auto file = co_await databaseFile();
  const std::string suffix = ".damaged-" + utcStamp();
  auto aside = file;
  aside += suffix;
  // Two recoveries within one second: the later one gets a further number.
  for (int n = 2; std::filesystem::exists(aside); ++n) {
    aside = file;
    aside += suffix + "-" + std::to_string(n);
  }
  if (std::filesystem::exists(file)) std::filesystem::rename(file, aside);
  removeFileAndCompanions(file);
  const std::string keySetting = kDatabaseKeySetting;
  const auto key = co_await secureSettings_->tryGetString(keySetting);
  if (key && !key->empty()) {
    const std::string asideKeySetting = keySetting + aside.extension().string();
    co_await secureSettings_->setString(asideKeySetting, *key);
  }
  co_await secureSettings_->deleteKey(keySetting);
  // Every recovery keeps one more file and one more key: only the newest few stay, and an older
  // file goes with its key, which is a secret that outlives nothing it could open.
  const auto kept = setAsideFilesNewestFirst(file);
  for (size_t i = kSetAsideDatabasesKept; i < kept.size(); ++i) {
    std::error_code ignored;
    std::filesystem::remove(kept[i], ignored);
    if (std::filesystem::exists(kept[i])) continue;
    co_await secureSettings_->deleteKey(keySetting + kept[i].extension().string());
  }
  co_return aside;
}

std::shared_ptr<AppDatabase> AppDatabaseProvider::instance() {
  std::lock_guard lock(mutex_);
  if (!instance_) {
    instance_ = std::make_shared<AppDatabase>(generation_->createDatabase());
    instance_->setFirstRetryDelay(firstRetryDelay_);
  }
  return instance_;
}

void AppDatabaseProvider::close() {
  std::shared_ptr<AppDatabase> current;
  {
    std::lock_guard lock(mutex_);
    current = instance_;
  }
  if (current) current->close();
}

QCoro::Task<std::filesystem::path> AppDatabaseProvider::setAsideDatabase() {
  std::shared_ptr<AppDatabase> old;
  {
    std::lock_guard lock(mutex_);
    old.swap(instance_);
  }
  if (old) old->close();
  auto task = generation_->setAsideDatabase();
  co_return co_await std::move(task);
}

QCoro::Task<void> AppDatabaseProvider::deleteDatabase() {
  std::shared_ptr<AppDatabase> old;
  {
    std::lock_guard lock(mutex_);
    old.swap(instance_);
  }
  if (old) old->close();
  co_await generation_->deleteDatabase();
}

}  // namespace halvex::data_access
