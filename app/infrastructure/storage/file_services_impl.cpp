/*
 * Reads, writes and picks files, and turns file bytes into UTF-8 text. readFile bounds the size
 * and passes the bytes to decodeFileText, which goes by a UTF-16 byte-order mark, then tries
 * strict UTF-8 and last takes the bytes as Latin-1. Many failures come back as values: an error
 * Result, an empty optional or a FileWriteException. readFile also throws filesystem_error when an
 * existing file cannot be opened or read. Dialogs are optional; without them picking gives
 * nothing.
 */
#include "infrastructure/storage/file_services_impl.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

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
std::uint8_t byteAt(std::string_view bytes, std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); }

std::optional<std::string> decodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    const std::uint8_t a = byteAt(bytes, i), b = byteAt(bytes, i + 1);
    // The bytes 41 00 give 0x0041, "A", in little-endian order and 0x4100 in big-endian order.
    units.push_back(bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a));
  }
  for (std::size_t i = 0; i < units.size(); ++i) {
    bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
    bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
    // A valid pair is stepped over as a whole below, so a low surrogate met here has no high one
    // before it.
    if (low) return std::nullopt;
    if (high && (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)) return std::nullopt;
    if (high) ++i;
  }
  return platform::utf16ToUtf8(units);
}

// Checks each sequence by its lead byte, its continuation bytes and the decoded value. Empty input
// passes. A UTF-8 byte-order mark is a valid character here, so it stays in the text.
bool isStrictUtf8(std::string_view b) {
  for (std::size_t i = 0; i < b.size();) {
    std::uint8_t c = byteAt(b, i);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t n;
    char32_t cp;
    // n counts the continuation bytes. C0 and C1 are left out because they could only start
    // overlong forms, and F5 and above because they lie past U+10FFFF.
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
    // The last continuation byte is at i + n, so a sequence cut off by the end of the text fails
    // before it is read.
    if (i + n >= b.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      if ((byteAt(b, i + k) & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes 3 * 64 + 0x29 =
      // 0xE9.
      cp = (cp << 6) | (byteAt(b, i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

// A backslash separates only when the path has no slash: "C:\a\b.txt" gives "b.txt", while in
// "a/b\c" the name is "b\c". A path that ends in its separator gives an empty name.
std::string HalvexFile::name() const {
  char separator = path_.find('/') != std::string::npos ? '/' : '\\';
  auto at = path_.rfind(separator);
  return at == std::string::npos ? path_ : path_.substr(at + 1);
}

Result<std::string, FileReadError> decodeFileText(const std::vector<std::uint8_t>& bytes) {
  return decodeFileText(std::string(bytes.begin(), bytes.end()));
}

Result<std::string, FileReadError> decodeFileText(std::string&& bytes) {
  using R = Result<std::string, FileReadError>;
  const auto at = [&](std::size_t i) { return byteAt(bytes, i); };
  // At least one code unit must follow the mark. FF FE alone goes on to the UTF-8 check, fails it
  // and is read as two Latin-1 characters.
  if (bytes.size() > 3 && at(0) == 0xFF && at(1) == 0xFE) {
    auto text = decodeUtf16(bytes, false);
    return text ? R::success(*text) : R::error(std::make_shared<FileCouldNotBeDecodedException>("failed to encode in UTF-16LE"));
  }
  if (bytes.size() > 3 && at(0) == 0xFE && at(1) == 0xFF) {
    auto text = decodeUtf16(bytes, true);
    return text ? R::success(*text) : R::error(std::make_shared<FileCouldNotBeDecodedException>("failed to encode in UTF-16BE"));
  }
  if (isStrictUtf8(bytes)) return R::success(std::move(bytes));
  // Every byte is a Latin-1 character (the first 256 code points), so this cannot fail.
  std::u16string latin1;
  latin1.reserve(bytes.size());
  // The byte value is the code point: E9 becomes U+00E9, written as C3 A9 in UTF-8.
  for (std::size_t i = 0; i < bytes.size(); ++i) latin1.push_back(at(i));
  return R::success(platform::utf16ToUtf8(latin1));
}

// Takes the extensions without a leading dot, as it adds the dot itself: with "yaml" first in the
// list, "report" becomes "report.yaml". An empty list leaves the path alone.
std::string withAllowedExtension(const std::string& path, const std::vector<std::string>& allowedExtensions) {
  if (allowedExtensions.empty()) return path;
  for (const auto& extension : allowedExtensions)
    if (path.size() >= extension.size() && path.compare(path.size() - extension.size(), extension.size(), extension) == 0)
      return path;
  return path + "." + allowedExtensions.front();
}

// Null dialogs are allowed and make pickFile and saveFile return nothing.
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
    // Flushed before the check, so that an error in writing the buffered bytes, such as a full
    // disk, is seen here and not lost in the destructor.
    out.flush();
    if (!out) co_return std::nullopt;
    co_return HalvexFile(path.string());
  } catch (...) {
    co_return std::nullopt;
  }
}

QCoro::Task<void> FileServicesImpl::openFile(std::string path) {
  // fromLocalFile treats the text as a path, so characters such as "#" in a file name are not
  // taken for parts of a URL.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  co_return;
}

QCoro::Task<Result<std::string, FileReadError>> FileServicesImpl::readFile(std::string path, std::size_t maxBytes) {
  using R = Result<std::string, FileReadError>;
  if (!std::filesystem::exists(path)) co_return R::error(std::make_shared<FileDoesNotExistException>());
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::filesystem::filesystem_error("Cannot read file", path, std::make_error_code(std::errc::permission_denied));
  // The size is checked before anything is held; at most one byte past the bound is read, for a
  // file that grows meanwhile or has no size of its own (a device, a pipe).
  std::error_code sizeError;
  const auto size = std::filesystem::file_size(path, sizeError);
  if (!sizeError && size > maxBytes) co_return R::error(std::make_shared<FileTooLargeException>());
  // Sized in one go when the size is known; otherwise empty, and the loop below reads everything.
  std::string bytes(sizeError ? 0 : static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that shrank meanwhile gives fewer bytes than asked for, so the unread tail is cut off.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  // Reading exactly the expected size does not reach the end of file, so the stream is still good
  // and the loop looks for more. After a short read it is skipped.
  if (in) {
    std::vector<char> chunk(64 * 1024);
    while (bytes.size() <= maxBytes) {
      // With a bound of 10 and 8 bytes held, at most 3 are asked for; an eleventh byte ends the
      // loop and marks the file as too large.
      in.read(chunk.data(), static_cast<std::streamsize>(std::min(chunk.size(), maxBytes + 1 - bytes.size())));
      if (in.gcount() <= 0) break;
      bytes.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
  }
  // Reaching the end also sets the fail state, so only bad() tells a real read error.
  if (in.bad()) throw std::filesystem::filesystem_error("Cannot read file", path, std::make_error_code(std::errc::io_error));
  if (bytes.size() > maxBytes) co_return R::error(std::make_shared<FileTooLargeException>());
  co_return decodeFileText(std::move(bytes));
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
    // The extensions are copied, not moved, because they are needed again for the chosen path.
    auto chosen = co_await dialogs_->saveFile(allowedExtensions, std::move(dialogTitle), std::move(fileName));
    if (!chosen) co_return std::nullopt;
    co_return withAllowedExtension(*chosen, allowedExtensions);
  } catch (...) {
    co_return std::nullopt;
  }
}

// An empty result means success, unlike createFile, where it means failure. The cause goes to the
// log only; the caller gets a FileWriteException without details.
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
  // The holder is shared by the copies of the factory, so although the registration is transient,
  // each request gets the one instance. Whether it has dialogs is settled at the first request.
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
