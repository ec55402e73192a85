/*
 * Maps errno values to Win32 codes through one stateless switch, folding EACCES, EPERM and EROFS
 * into access denied.
 */
#include "platform/win32_errors.h"

#include <cerrno>

namespace halvex::platform {

uint32_t win32ErrorFromErrno(int error) {
  switch (error) {
    case 0: return kErrorSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EINVAL: return kErrorInvalidParameter;
    case EEXIST: return kErrorAlreadyExists;
    case ENOEXEC: return kErrorBadExeFormat;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    // EBUSY and EIO, for example, would end here as 1359; serialErrorFromErrno handles those two
    // itself before it calls this function.
    default: return kErrorInternalError;
  }
}

}  // namespace halvex::platform
