#include "infrastructure/data_access/user/user_dao.h"

#include <stdexcept>

namespace halvex::data_access {

void UserDao::checkEmail(const std::string& email) {
  // Characters, not bytes: count UTF-8 lead bytes.
  size_t characters = 0;
  for (unsigned char c : email)
    if ((c & 0xC0) != 0x80) ++characters;
  if (characters > 320) throw std::invalid_argument("Must at most be 320 characters long.");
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
