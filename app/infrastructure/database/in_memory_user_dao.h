#pragma once
#include <map>
#include <string>

#include "application/database/user_dao.h"

namespace halvex::database {

// Keeps the users table in memory until the encrypted database exists; same contract.
class InMemoryUserDao final : public UserDao {
public:
  QCoro::Task<void> storeUser(std::string id, std::string email) override {
    users_.emplace(std::move(id), std::move(email));
    co_return;
  }
  const std::map<std::string, std::string>& users() const { return users_; }

private:
  std::map<std::string, std::string> users_;
};

ioc::ServiceCollection& addUserDao(ioc::ServiceCollection& services);

}  // namespace halvex::database
