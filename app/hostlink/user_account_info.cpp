/*
 * Joins the computer name and the account name with a backslash and reports an empty part or an
 * overlong result with the same Win32Exception.
 */
#include "hostlink/user_account_info.h"

#include "hostlink/win32_exception.h"
#include "platform/system_info.h"
#include "platform/utf16.h"

namespace halvex::hostlink {

std::string UserAccountInfo::userName() const {
  constexpr std::size_t kMaxUnits = 256;
  const auto computer = platform::computerName();
  const auto account = platform::accountName();
  if (computer.empty() || account.empty()) throw Win32Exception("GetUserNameEx failed", 0);
  std::string name = computer + "\\" + account;
  // The limit counts UTF-16 units of the joined name, backslash included; exactly 256 still pass.
  if (platform::utf8ToUtf16(name).size() > kMaxUnits) throw Win32Exception("GetUserNameEx failed", 0);
  return name;
}

}  // namespace halvex::hostlink
