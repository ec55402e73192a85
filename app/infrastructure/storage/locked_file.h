#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace halvex::storage {

using Bytes = std::vector<std::uint8_t>;

// Whole-file access under advisory locks (flock), shared by every process that uses these
// functions: readers hold a shared lock, writers an exclusive one, each only for the one call.
// A replacement writes a new file beside the old one and renames it over the path, so a writer
// that dies midway leaves the old content whole. File-system failures raise std::system_error.

// The file's bytes; an absent file reads as no bytes and is not created.
Bytes readLocked(const std::filesystem::path& path);

enum class WriteMode { replace, append };

// Creates the file (and missing folders) when absent, then replaces or extends its content.
// A new file gets the permission bits (before the umask); a replaced one keeps its own.
void writeLocked(const std::filesystem::path& path, const Bytes& bytes, WriteMode mode = WriteMode::replace,
                 unsigned permissions = 0644);

// Replaces the whole file at once: the bytes go to a new file beside it, which is flushed and
// renamed over the old one, so a failure at any point leaves the old content whole. An existing
// file's permission bits are kept.
void replaceAtomically(const std::filesystem::path& path, const Bytes& bytes, unsigned permissions = 0644);

// Read-modify-write under one exclusive lock: change gets the current bytes (none for a new
// file) and returns the new content, so no other process's write falls between read and write.
void updateLocked(const std::filesystem::path& path, const std::function<Bytes(const Bytes&)>& change,
                  unsigned permissions = 0644);

// Deletes the file under the exclusive lock when it still holds exactly the expected bytes, so a
// content written meanwhile by another process is not deleted with the old one. True if deleted.
bool removeLockedIfUnchanged(const std::filesystem::path& path, const Bytes& expected);

}  // namespace halvex::storage
