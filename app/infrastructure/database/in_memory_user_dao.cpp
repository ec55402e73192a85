/*
 * Registers one shared in-memory user table, so users stored through one resolved UserDao show
 * through another.
 */
#include "infrastructure/database/in_memory_user_dao.h"

#include "shared/ioc/service_provider.h"

namespace halvex::database {

ioc::ServiceCollection& addUserDao(ioc::ServiceCollection& services) {
  return services.addSingletonFactory<UserDao>([] { return std::make_shared<InMemoryUserDao>(); });
}

}  // namespace halvex::database
