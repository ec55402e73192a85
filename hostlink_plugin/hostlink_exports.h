#pragma once
// The exported functions of the platform-integration plug-in, for the programs that link it
// directly (the hosts and the tests). The application binds them by name instead.
#include <cstdint>

#include "platform/runtime_api.h"

#define HOSTLINK_EXPORT extern "C" __attribute__((visibility("default")))

// One forwarded log line; freed by the finaliser of the message that carries it.
struct HostlinkLogRecord {
  int32_t level;
  char* category;  // NUL-terminated UTF-8
  char* message;   // NUL-terminated UTF-8
};

// What the launcher needs to know of how to show the started program. Only `size` is checked.
struct HostlinkStartupInfo {
  uint32_t size;
  uint16_t showWindow;
  uint8_t reserved[98];
};
static_assert(sizeof(HostlinkStartupInfo) == 104);

HOSTLINK_EXPORT intptr_t InitRuntimeApiDL(const HalvexRuntimeApi* api);

HOSTLINK_EXPORT uint32_t DataProtectionEncrypt(uint32_t length, const uint8_t* data, uint32_t* outLength,
                                               void** outData);
HOSTLINK_EXPORT uint32_t DataProtectionDecrypt(uint32_t length, const uint8_t* data, uint32_t* outLength,
                                               void** outData);

HOSTLINK_EXPORT intptr_t Win32CreateEvent(int32_t manualReset, int32_t initialState, const char16_t* name,
                                          uint32_t* error);
HOSTLINK_EXPORT uint32_t Win32SetEvent(intptr_t event);
HOSTLINK_EXPORT uint32_t Win32ResetEvent(intptr_t event);

HOSTLINK_EXPORT int32_t AppModelIsSupported();
HOSTLINK_EXPORT uint8_t AppModelIsRunningWithIdentity();
HOSTLINK_EXPORT char16_t* AppModelGetCurrentPackageFamilyName();
HOSTLINK_EXPORT void AppModelFreeString(char16_t* text);

HOSTLINK_EXPORT void LoggerStart(int64_t port);
HOSTLINK_EXPORT void LoggerStop();

// `arguments` is the argument vector after the program: the decimal count of arguments, then each
// argument, every item NUL-terminated (null for none). Bytes that are not UTF-8 travel as
// U+DC80..U+DCFF (platform/utf16.h). Nothing is ever joined into one command line.
HOSTLINK_EXPORT intptr_t LauncherCreateProcess(const char16_t* applicationName, const char16_t* arguments,
                                               uint32_t creationFlags, const char16_t* currentDirectory,
                                               const HostlinkStartupInfo* startupInfo, uint64_t sendPort,
                                               uint32_t* error);
HOSTLINK_EXPORT void LauncherCloseHandle(intptr_t process);

HOSTLINK_EXPORT intptr_t RegistryWatcherCreateSession(uint32_t rootKey, const char16_t* subKey, uint32_t watchSubtree,
                                                      uint32_t notifyFilter, uint64_t sendPort, uint32_t* error);
HOSTLINK_EXPORT void RegistryWatcherCloseSession(intptr_t session);

HOSTLINK_EXPORT uint32_t TaskSchedulerRegister(const char16_t* folderName, const char16_t* taskName,
                                               const char16_t* applicationPath);
HOSTLINK_EXPORT uint32_t TaskSchedulerEnable(const char16_t* folderName, const char16_t* taskName, uint32_t enable);
HOSTLINK_EXPORT uint32_t TaskSchedulerStart(const char16_t* folderName, const char16_t* taskName);
HOSTLINK_EXPORT uint32_t TaskSchedulerStop(const char16_t* folderName, const char16_t* taskName);
HOSTLINK_EXPORT uint32_t TaskSchedulerUnregister(const char16_t* folderName, const char16_t* taskName);

HOSTLINK_EXPORT void HostlinkPluginRegisterWithRegistrar(void* registrar);
