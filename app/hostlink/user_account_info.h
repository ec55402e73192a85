#pragma once
#include <string>

namespace halvex::hostlink {

// The current user's account in the SAM-compatible form: computer (or domain) name, a backslash,
// account name. Win32Exception "GetUserNameEx failed" with 0 when it cannot be read or is longer
// than 256 characters.
class UserAccountInfo {
public:
  virtual ~UserAccountInfo() = default;
  virtual std::string userName() const;
};

}  // namespace halvex::hostlink
