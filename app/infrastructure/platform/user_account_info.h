#pragma once
#include <memory>
#include <string>

#include "hostlink/user_account_info.h"

namespace halvex {

// The current user's account for the application ("COMPUTER\\account"); the agent control names
// its logon task after it. Failures are the package's Win32Exception.
class UserAccountInfo {
public:
  explicit UserAccountInfo(std::shared_ptr<hostlink::UserAccountInfo> account = std::make_shared<hostlink::UserAccountInfo>())
      : account_(std::move(account)) {}
  std::string userName() const { return account_->userName(); }

private:
  std::shared_ptr<hostlink::UserAccountInfo> account_;
};

}  // namespace halvex
