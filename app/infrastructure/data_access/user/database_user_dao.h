#pragma once
#include <memory>

#include "application/database/user_dao.h"
#include "infrastructure/data_access/user/user_dao.h"

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::database {

// The users table of the encrypted database behind the application's interface.
class DatabaseUserDao final : public UserDao {
public:
  explicit DatabaseUserDao(std::shared_ptr<data_access::AppDatabaseProvider> database) : users_(std::move(database)) {}
  QCoro::Task<void> storeUser(std::string id, std::string email) override;

private:
  data_access::UserDao users_;
};

ioc::ServiceCollection& addUserDao(ioc::ServiceCollection& services);

}  // namespace halvex::database
