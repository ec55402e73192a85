#include "infrastructure/data_access/user/user_dao.h"

#include <stdexcept>

#include "infrastructure/data_access/schema/schema_entities.h"

namespace halvex::data_access {

void UserDao::checkEmail(const std::string& email) {
  // The user table's own check of its insert (the address at most 320 characters long).
  UserTableCompanion::insert("", email).validateForInsert();
}

namespace {
// A row made while the address was unknown (a report queued for a user the cache did not hold)
// takes the address as soon as it is known; a known address is never replaced.
void fillUnknownEmail(SqlDatabase& db, const UserRow& user) {
  if (!user.email.empty())
    db.execute("UPDATE user SET email = ? WHERE id = ? AND email = ''", {user.email, user.id});
}
}  // namespace

void UserDao::ensureUser(SqlDatabase& db, const UserRow& user) {
  checkEmail(user.email);
  if (db.execute("INSERT OR IGNORE INTO user (id, email) VALUES (?, ?)", {user.id, user.email}) == 0)
    fillUnknownEmail(db, user);
}

QCoro::Task<std::optional<UserRow>> UserDao::storeUser(UserRow user) {
  checkEmail(user.email);
  auto database = database_->instance();
  auto task = database->withRetry<std::optional<UserRow>>(
      [user](SqlDatabase& db) -> std::optional<UserRow> {
        if (db.execute("INSERT OR IGNORE INTO user (id, email) VALUES (?, ?)", {user.id, user.email}) == 0) {
          fillUnknownEmail(db, user);
          return std::nullopt;
        }
        return user;
      });
  auto result = co_await std::move(task);
  co_return result;
}

}  // namespace halvex::data_access
