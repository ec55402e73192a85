#pragma once
#include <cstdint>

// Win32 error codes and HRESULTs that the native libraries report, kept with their Windows values
// so that callers see the same numbers on every platform.
namespace halvex::platform {

inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorInvalidData = 13;
inline constexpr uint32_t kErrorOutOfMemory = 14;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorInsufficientBuffer = 122;
inline constexpr uint32_t kErrorAlreadyExists = 183;
inline constexpr uint32_t kErrorBadExeFormat = 193;
inline constexpr uint32_t kErrorFilenameTooLong = 206;
inline constexpr uint32_t kErrorDirectory = 267;
inline constexpr uint32_t kErrorKeyDeleted = 1018;
inline constexpr uint32_t kErrorInternalError = 1359;
inline constexpr uint32_t kAppModelErrorNoPackage = 15700;

inline constexpr uint32_t kWaitObject0 = 0;
inline constexpr uint32_t kWaitTimeout = 258;
inline constexpr uint32_t kWaitFailed = 0xFFFFFFFF;
inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

inline constexpr uint32_t kSOk = 0;
inline constexpr uint32_t kEPointer = 0x80004003;
inline constexpr uint32_t kEOutOfMemory = 0x8007000E;

// HRESULT_FROM_WIN32: a positive code c becomes (c & 0xFFFF) | 0x80070000; 0 and negative values
// (already HRESULTs) stay as they are.
constexpr uint32_t hresultFromWin32(uint32_t code) {
  return static_cast<int32_t>(code) <= 0 ? code : ((code & 0xFFFF) | 0x80070000u);
}

// The Win32 error that matches an errno value of a failed system call.
uint32_t win32ErrorFromErrno(int error);

}  // namespace halvex::platform
