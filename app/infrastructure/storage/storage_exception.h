/*
 * Gives storage failures a common base below HalvexException, so a caller can catch
 * StorageException for all of them or a derived type for a read, a write or a folder alone.
 */
#pragma once
#include "shared/exceptions/halvex_exception.h"

namespace halvex::storage {

// Failures of the settings files and storage folders.
class StorageException : public HalvexException {
  using HalvexException::HalvexException;
};
class ReadStorageException : public StorageException {
  using StorageException::StorageException;
};
class WriteStorageException : public StorageException {
  using StorageException::StorageException;
};
class MissingDirectoryStorageException : public StorageException {
  using StorageException::StorageException;
};

}  // namespace halvex::storage
