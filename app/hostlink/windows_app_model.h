#pragma once
#include <memory>
#include <string>

namespace halvex::hostlink {

// Whether the program runs with a package identity, and under which family name.
class WindowsAppModel {
public:
  virtual ~WindowsAppModel() = default;
  // Win32Exception "Failed to get package family name" with 15700 when there is none.
  virtual std::string getCurrentPackageFamilyName() = 0;
  virtual bool isRunningWithIdentity() = 0;

  static std::unique_ptr<WindowsAppModel> create();
};

}  // namespace halvex::hostlink
