/*
 * Puts the data-access users table behind the application's interface: storeUser waits for the
 * insert and drops its answer, so a caller cannot tell a new row from an existing one.
 */
#include "infrastructure/data_access/user/database_user_dao.h"

#include "shared/ioc/service_provider.h"

namespace halvex::database {

QCoro::Task<void> DatabaseUserDao::storeUser(std::string id, std::string email) {
  data_access::UserRow row{std::move(id), std::move(email)};
  co_await users_.storeUser(std::move(row));
}

ioc::ServiceCollection& addUserDao(ioc::ServiceCollection& services) {
  return services.addSingletonFactoryWithDependencies<UserDao>([](ioc::ServiceProvider& locator) {
    return std::make_shared<DatabaseUserDao>(locator.get<data_access::AppDatabaseProvider>());
  });
}

}  // namespace halvex::database
