#pragma once
#include <string>

// One running instance per name: a lock file in the user's runtime folder (runtimeDirectory():
// <runtime>/halvex/), held by the process until it ends (the system drops it on a crash).
namespace halvex::platform {

struct InstanceLock {
  enum class Result { acquired, anotherInstance, failed };
  Result result = Result::failed;
  std::string error;  // why it failed
};

// The lock's name for a program: its path with '/', '\' and ':' as '_', or `fallback` for no path.
std::string instanceName(const std::string& executablePath, const std::string& fallback);

// Takes the lock for the rest of the process's life.
InstanceLock acquireInstanceLock(const std::string& name);

}  // namespace halvex::platform
