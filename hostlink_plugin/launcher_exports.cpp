// Starting programs and posting their exit to an application port.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

constexpr uint32_t kCreateNewConsole = 0x10;

// What LauncherCloseHandle frees. The exit wait holds nothing of it, so closing the record while
// the program still runs touches no memory the wait uses.
struct ProcessRecord {
  pid_t pid = 0;
  int64_t sendPort = 0;
};

// The list: the count of arguments, then the arguments, each NUL-terminated. None when malformed.
std::optional<std::vector<std::string>> argumentVector(const char16_t* list) {
  std::vector<std::string> items;
  if (list == nullptr) return items;
  const std::u16string countText(list);
  list += countText.size() + 1;
  if (countText.empty() || countText.size() > 6) return std::nullopt;
  std::size_t count = 0;
  for (char16_t digit : countText) {
    if (digit < u'0' || digit > u'9') return std::nullopt;
    count = count * 10 + static_cast<std::size_t>(digit - u'0');
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string item(list);
    items.push_back(halvex::platform::utf16ToBytes(item));
    list += item.size() + 1;
  }
  return items;
}

}  // namespace

HOSTLINK_EXPORT intptr_t LauncherCreateProcess(const char16_t* applicationName, const char16_t* arguments,
                                               uint32_t creationFlags, const char16_t* currentDirectory,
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
  auto argv = argumentVector(arguments);
  if (!argv) return report(kErrorInvalidParameter);
  auto* record = new (std::nothrow) ProcessRecord();
  if (record == nullptr) return report(kErrorNotEnoughMemory);
  record->sendPort = static_cast<int64_t>(sendPort);
  std::optional<std::string> folder;
  if (currentDirectory != nullptr) folder = utf16ToBytes(currentDirectory);
  std::function<void(ProcessExit)> onExit;
  if (sendPort != 0) {
    onExit = [port = record->sendPort](ProcessExit exit) {
      postInt64(port, static_cast<int64_t>((static_cast<uint64_t>(exit.status) << 32) | exit.exitCode));
    };
  }
  std::string program = utf16ToBytes(applicationName);
  if ((creationFlags & kCreateNewConsole) != 0) {
    // The program runs in a terminal window of its own; a missing program fails here, not in there.
    if (access(program.c_str(), X_OK) != 0) {
      delete record;
      return report(win32ErrorFromErrno(errno));
    }
    const char* path = std::getenv("PATH");
    auto command = terminalCommand(program, *argv, path ? path : "");
    if (!command) {
      delete record;
      return report(kErrorFileNotFound);
    }
    program = command->front();
    argv = std::vector<std::string>(command->begin() + 1, command->end());
  }
  pid_t pid = 0;
  if (uint32_t code = spawnProcess(program, std::move(*argv), folder, pid, std::move(onExit));
      code != kErrorSuccess) {
    delete record;
    return report(code);
  }
  record->pid = pid;
  return reinterpret_cast<intptr_t>(record);
}

HOSTLINK_EXPORT void LauncherCloseHandle(intptr_t process) { delete reinterpret_cast<ProcessRecord*>(process); }
