// Starting programs and posting their exit to an application port.
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "hostlink_plugin/hostlink_exports.h"
#include "platform/process_spawn.h"
#include "platform/runtime_link.h"
#include "platform/utf16.h"
#include "platform/win32_errors.h"

namespace {

// What LauncherCloseHandle frees. The exit wait holds nothing of it, so closing the record while
// the program still runs touches no memory the wait uses.
struct ProcessRecord {
  pid_t pid = 0;
  int64_t sendPort = 0;
};

std::vector<std::string> argumentVector(const char16_t* list) {
  std::vector<std::string> items;
  if (list == nullptr) return items;
  while (*list != 0) {
    std::u16string item(list);
    items.push_back(halvex::platform::utf16ToUtf8(item));
    list += item.size() + 1;
  }
  return items;
}

}  // namespace

HOSTLINK_EXPORT intptr_t LauncherCreateProcess(const char16_t* applicationName, const char16_t* arguments,
                                               uint32_t /*creationFlags*/, const char16_t* currentDirectory,
                                               const HostlinkStartupInfo* startupInfo, uint64_t sendPort,
                                               uint32_t* error) {
  using namespace halvex::platform;
  auto report = [error](uint32_t code) {
    if (error != nullptr) *error = code;
    return intptr_t{0};
  };
  if (applicationName == nullptr || startupInfo == nullptr || startupInfo->size != sizeof(HostlinkStartupInfo)) {
    return report(kErrorInvalidParameter);
  }
  auto* record = new (std::nothrow) ProcessRecord();
  if (record == nullptr) return report(kErrorNotEnoughMemory);
  record->sendPort = static_cast<int64_t>(sendPort);
  std::optional<std::string> folder;
  if (currentDirectory != nullptr) folder = utf16ToUtf8(currentDirectory);
  std::function<void(ProcessExit)> onExit;
  if (sendPort != 0) {
    onExit = [port = record->sendPort](ProcessExit exit) {
      postInt64(port, static_cast<int64_t>((static_cast<uint64_t>(exit.status) << 32) | exit.exitCode));
    };
  }
  pid_t pid = 0;
  if (uint32_t code = spawnProcess(utf16ToUtf8(applicationName), argumentVector(arguments), folder, pid,
                                   std::move(onExit));
      code != kErrorSuccess) {
    delete record;
    return report(code);
  }
  record->pid = pid;
  return reinterpret_cast<intptr_t>(record);
}

HOSTLINK_EXPORT void LauncherCloseHandle(intptr_t process) { delete reinterpret_cast<ProcessRecord*>(process); }
