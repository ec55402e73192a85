/*
 * Seals byte buffers with libsodium's secretbox under a per-user key read from a file. A block
 * holds magic, version byte, nonce, then tag and ciphertext, so opening it takes only the block
 * and the key file. Both directions get the key through loadKey, but only protectData lets it
 * create a missing one. The output vector is assigned only on success, so a failed call leaves the
 * caller's data as it was.
 */
#include "platform/data_protection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/win32_errors.h"
#include "platform/xdg_dirs.h"

namespace halvex::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::array<uint8_t, 4> kMagic{'H', 'X', 'D', 'P'};
constexpr uint8_t kFormatVersion = 1;
// 4 magic bytes, 1 version byte and 24 nonce bytes make 29; with the 16-byte tag, 10 bytes of data
// become a block of 55.
constexpr std::size_t kHeaderSize = kMagic.size() + 1 + crypto_secretbox_NONCEBYTES;

using Key = std::array<uint8_t, crypto_secretbox_KEYBYTES>;

// Wipes the key when it goes out of scope.
struct KeyHolder {
  Key key{};
  ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

bool readExact(int fd, uint8_t* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = read(fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file ended early, which is a failure here just like an error.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool writeExact(int fd, const uint8_t* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, buffer + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads the key file; refuses anything that is not a private regular file of ours of key size.
uint32_t readKey(const fs::path& file, Key& key) {
  int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // Only a missing file is reported as not found, because that code lets loadKey make a new key; a
  // symbolic link, refused by O_NOFOLLOW, must not lead there.
  if (fd < 0) return errno == ENOENT ? kErrorFileNotFound : kErrorAccessDenied;
  struct stat st {};
  uint32_t result = kErrorSuccess;
  // The checks use the open descriptor, so the file examined is the file read even if the path is
  // replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      st.st_size != static_cast<off_t>(key.size())) {
    result = kErrorAccessDenied;
  } else if ((st.st_mode & 077) != 0 && fchmod(fd, 0600) != 0) {
    result = kErrorAccessDenied;
  } else if (!readExact(fd, key.data(), key.size())) {
    result = kErrorAccessDenied;
  }
  close(fd);
  return result;
}

// Makes a new key and publishes it with link(), so that of two processes creating at once one key
// wins and both use it.
uint32_t createKey(const fs::path& file, Key& key) {
  // The temporary file sits in the key's own folder because link() cannot cross file systems.
  std::string temp = (file.parent_path() / "key.XXXXXX").string();
  int fd = mkstemp(temp.data());
  if (fd < 0) return kErrorAccessDenied;
  Key fresh{};
  crypto_secretbox_keygen(fresh.data());
  // Contents are complete and synced before link() gives them the final name, so another process
  // never reads a half-written key.
  bool written = fchmod(fd, 0600) == 0 && writeExact(fd, fresh.data(), fresh.size()) && fsync(fd) == 0;
  sodium_memzero(fresh.data(), fresh.size());
  close(fd);
  if (!written) {
    unlink(temp.c_str());
    return kErrorAccessDenied;
  }
  int linked = link(temp.c_str(), file.c_str());
  // Saved at once, since unlink may overwrite errno.
  int linkError = errno;
  unlink(temp.c_str());
  if (linked != 0 && linkError != EEXIST) return kErrorAccessDenied;
  // With EEXIST another process has won, so the key is read back from the file rather than taken
  // from the one made here.
  return readKey(file, key);
}

uint32_t loadKey(Key& key, bool create) {
  if (sodium_init() < 0) return kErrorInternalError;
  fs::path file = dataProtectionKeyFile();
  if (!ensurePrivateDirectory(file.parent_path())) return kErrorAccessDenied;
  uint32_t result = readKey(file, key);
  if (result == kErrorFileNotFound) {
    // Without the key nothing protected before can be ours.
    if (!create) return kErrorInvalidData;
    result = createKey(file, key);
  }
  return result;
}

}  // namespace

fs::path dataProtectionKeyFile() { return dataHome() / "halvex" / "data_protection" / "user.key"; }

uint32_t protectData(const uint8_t* data, std::size_t length, std::vector<uint8_t>& out) {
  if (data == nullptr || length == 0) return kErrorInvalidParameter;
  KeyHolder holder;
  if (uint32_t result = loadKey(holder.key, true); result != kErrorSuccess) return result;
  std::vector<uint8_t> block(kHeaderSize + crypto_secretbox_MACBYTES + length);
  std::memcpy(block.data(), kMagic.data(), kMagic.size());
  block[kMagic.size()] = kFormatVersion;
  uint8_t* nonce = block.data() + kMagic.size() + 1;
  // A nonce must not repeat under the same key; a random one per call also makes equal inputs give
  // different blocks.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  if (crypto_secretbox_easy(block.data() + kHeaderSize, data, length, nonce, holder.key.data()) != 0) {
    return kErrorInternalError;
  }
  out = std::move(block);
  return kErrorSuccess;
}

uint32_t unprotectData(const uint8_t* data, std::size_t length, std::vector<uint8_t>& out) {
  if (data == nullptr || length == 0) return kErrorInvalidParameter;
  // The length test comes first: it keeps the header reads in bounds and the subtraction for the
  // plain size from wrapping. The minimum is 29 + 16 = 45 bytes.
  if (length < kHeaderSize + crypto_secretbox_MACBYTES || std::memcmp(data, kMagic.data(), kMagic.size()) != 0 ||
      data[kMagic.size()] != kFormatVersion) {
    return kErrorInvalidData;
  }
  KeyHolder holder;
  if (uint32_t result = loadKey(holder.key, false); result != kErrorSuccess) return result;
  const uint8_t* nonce = data + kMagic.size() + 1;
  std::vector<uint8_t> plain(length - kHeaderSize - crypto_secretbox_MACBYTES);
  // The tag is verified here, so an altered block and one sealed under another key both end as
  // invalid data.
  if (crypto_secretbox_open_easy(plain.data(), data + kHeaderSize, length - kHeaderSize, nonce,
                                 holder.key.data()) != 0) {
    sodium_memzero(plain.data(), plain.size());
    return kErrorInvalidData;
  }
  out = std::move(plain);
  return kErrorSuccess;
}

}  // namespace halvex::platform
