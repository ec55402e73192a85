#include "infrastructure/storage/file_services_impl.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QDesktopServices>
#include <QUrl>

#include "infrastructure/storage/locked_file.h"
#include "platform/utf16.h"
#include "shared/ioc/service_provider.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex::files {
namespace {

// UTF-16 code units from index 2 (after the byte-order mark); an odd last byte is ignored.
// Unpaired surrogates fail.
std::optional<std::string> decodeUtf16(const std::vector<std::uint8_t>& bytes, bool bigEndian) {
  std::u16string units;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    units.push_back(bigEndian ? char16_t(bytes[i] << 8 | bytes[i + 1]) : char16_t(bytes[i + 1] << 8 | bytes[i]));
  for (std::size_t i = 0; i < units.size(); ++i) {
    bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
    bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
    if (low) return std::nullopt;
    if (high && (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)) return std::nullopt;
    if (high) ++i;
  }
  return platform::utf16ToUtf8(units);
}

bool isStrictUtf8(const std::vector<std::uint8_t>& b) {
  for (std::size_t i = 0; i < b.size();) {
    std::uint8_t c = b[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t n;
    char32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + n >= b.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

std::string HalvexFile::name() const {
  char separator = path_.find('/') != std::string::npos ? '/' : '\\';
  auto at = path_.rfind(separator);
  return at == std::string::npos ? path_ : path_.substr(at + 1);
}

Result<std::string, FileReadError> decodeFileText(const std::vector<std::uint8_t>& bytes) {
  using R = Result<std::string, FileReadError>;
  if (bytes.size() > 3 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    auto text = decodeUtf16(bytes, false);
    return text ? R::success(*text) : R::error(std::make_shared<FileCouldNotBeDecodedException>("failed to encode in UTF-16LE"));
  }
  if (bytes.size() > 3 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    auto text = decodeUtf16(bytes, true);
    return text ? R::success(*text) : R::error(std::make_shared<FileCouldNotBeDecodedException>("failed to encode in UTF-16BE"));
  }
  if (isStrictUtf8(bytes)) return R::success(std::string(bytes.begin(), bytes.end()));
  // Every byte is a Latin-1 character (the first 256 code points), so this cannot fail.
  return R::success(platform::utf16ToUtf8(std::u16string(bytes.begin(), bytes.end())));
}

std::string withAllowedExtension(const std::string& path, const std::vector<std::string>& allowedExtensions) {
  if (allowedExtensions.empty()) return path;
  for (const auto& extension : allowedExtensions)
    if (path.size() >= extension.size() && path.compare(path.size() - extension.size(), extension.size(), extension) == 0)
      return path;
  return path + "." + allowedExtensions.front();
}

FileServicesImpl::FileServicesImpl(std::shared_ptr<FileDialogs> dialogs, logging::LoggerPtr logger)
    : dialogs_(std::move(dialogs)),
      logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<FileServicesImpl>()) {}

QCoro::Task<std::optional<HalvexFile>> FileServicesImpl::createFile(std::vector<std::uint8_t> bytes,
                                                                    std::string directory, std::string fileName) {
  try {
    std::filesystem::create_directories(directory);
    auto path = std::filesystem::path(directory) / fileName;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) co_return std::nullopt;
    co_return HalvexFile(path.string());
  } catch (...) {
    co_return std::nullopt;
  }
}

QCoro::Task<void> FileServicesImpl::openFile(std::string path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  co_return;
}

QCoro::Task<Result<std::string, FileReadError>> FileServicesImpl::readFile(std::string path) {
  if (!std::filesystem::exists(path)) co_return Result<std::string, FileReadError>::error(std::make_shared<FileDoesNotExistException>());
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::filesystem::filesystem_error("Cannot read file", path, std::make_error_code(std::errc::permission_denied));
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  co_return decodeFileText(bytes);
}

QCoro::Task<std::optional<std::string>> FileServicesImpl::pickFile(std::vector<std::string> allowedExtensions) {
  if (!dialogs_) co_return std::nullopt;
  try {
    co_return co_await dialogs_->openFile(std::move(allowedExtensions));
  } catch (...) {
    co_return std::nullopt;
  }
}

QCoro::Task<std::optional<std::string>> FileServicesImpl::saveFile(std::vector<std::string> allowedExtensions,
                                                                   std::string dialogTitle, std::string fileName) {
  if (!dialogs_) co_return std::nullopt;
  try {
    auto chosen = co_await dialogs_->saveFile(allowedExtensions, std::move(dialogTitle), std::move(fileName));
    if (!chosen) co_return std::nullopt;
    co_return withAllowedExtension(*chosen, allowedExtensions);
  } catch (...) {
    co_return std::nullopt;
  }
}

QCoro::Task<std::optional<FileWriteException>> FileServicesImpl::writeFile(std::string text, FileMode mode,
                                                                           std::string path) {
  try {
    if (mode == FileMode::replaceAtomically) {
      storage::replaceAtomically(path, storage::Bytes(text.begin(), text.end()));
    } else {
      storage::writeLocked(path, storage::Bytes(text.begin(), text.end()),
                           mode == FileMode::append ? storage::WriteMode::append : storage::WriteMode::replace);
    }
    co_return std::nullopt;
  } catch (...) {
    logger_->error("Failed to write file", {}, logging::CatchContext{std::current_exception(), ""});
    co_return FileWriteException();
  }
}

void addFileServices(ioc::ServiceCollection& services) {
  auto shared = std::make_shared<std::shared_ptr<FileServices>>();
  services.addTransientFactoryWithDependencies<FileServices>([shared](ioc::ServiceProvider& locator) {
    if (!*shared) {
      std::shared_ptr<FileDialogs> dialogs;
      try {
        dialogs = locator.get<FileDialogs>();
      } catch (const StateError&) {  // no dialogs registered: the background agent
      }
      *shared = std::make_shared<FileServicesImpl>(dialogs);
    }
    return *shared;
  });
}

}  // namespace halvex::files
