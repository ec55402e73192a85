#pragma once
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "infrastructure/data_access/database_generation_service.h"

namespace halvex::data_access {

struct UserRow {
  std::string id;
  std::string email;
  bool operator==(const UserRow&) const = default;
};

// The users whose data is queued.
class UserDao {
public:
  explicit UserDao(std::shared_ptr<AppDatabaseProvider> database) : database_(std::move(database)) {}
  // Inserts the user; answers the stored row, or none when a row with that id exists already
  // (it stays as it is). An e-mail address over 320 characters is refused.
  QCoro::Task<std::optional<UserRow>> storeUser(UserRow user);

  // Inside a transaction of a job kind: makes sure the user's row exists, leaving an existing one.
  static void ensureUser(SqlDatabase& db, const UserRow& user);
  static void checkEmail(const std::string& email);

private:
  std::shared_ptr<AppDatabaseProvider> database_;
};

}  // namespace halvex::data_access
