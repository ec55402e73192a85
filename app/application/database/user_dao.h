#pragma once
#include <memory>
#include <string>

#include <QCoro/QCoroTask>

namespace halvex::ioc {
class ServiceCollection;
}

namespace halvex::database {

// The table of users that report jobs refer to.
class UserDao {
public:
  virtual ~UserDao() = default;
  // Inserts the user's id and e-mail address; a row with that id already present stays unchanged.
  virtual QCoro::Task<void> storeUser(std::string id, std::string email) = 0;
};

}  // namespace halvex::database
