#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;

namespace halvex::data_access {

// One column value as SQLite holds it.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

inline bool isNull(const SqlValue& value) { return std::holds_alternative<std::monostate>(value); }

// A failed statement, with SQLite's result codes. The text never carries bound values.
class SqliteException : public std::runtime_error {
public:
  SqliteException(int resultCode, int extendedResultCode, const std::string& message);
  int resultCode() const { return resultCode_; }
  int extendedResultCode() const { return extendedResultCode_; }
  // SQLITE_NOTADB: a wrong key or a file that is not a database.
  bool isNotADatabase() const { return (extendedResultCode_ & 0xFF) == 26; }
  // A damaged file (SQLITE_CORRUPT): a garbled page, a truncated file.
  bool isCorrupt() const { return (extendedResultCode_ & 0xFF) == 11; }

private:
  int resultCode_;
  int extendedResultCode_;
};

// One result row: the columns by name, in the order of the select.
class SqlRow {
public:
  void add(std::string name, SqlValue value) { columns_.emplace_back(std::move(name), std::move(value)); }
  const SqlValue& at(const std::string& name) const;
  bool isNull(const std::string& name) const { return data_access::isNull(at(name)); }
  // The NOT NULL readers fail for NULL; the optional ones give none.
  std::int64_t integer(const std::string& name) const;
  std::string text(const std::string& name) const;
  std::optional<std::int64_t> optionalInteger(const std::string& name) const;
  std::optional<std::string> optionalText(const std::string& name) const;
  const std::vector<std::pair<std::string, SqlValue>>& columns() const { return columns_; }

private:
  std::vector<std::pair<std::string, SqlValue>> columns_;
};

// A SQLCipher connection, used only on the database connection worker.
class SqlDatabase {
public:
  // Opens (creating) the file and unlocks it with the key; the key is handed over through the
  // C interface, never inside SQL text. Fails with "Database does not support encryption." when
  // the linked engine cannot encrypt. An empty key is refused before the file is touched.
  static std::unique_ptr<SqlDatabase> open(const std::filesystem::path& file, const std::string& key);
  ~SqlDatabase();
  SqlDatabase(const SqlDatabase&) = delete;
  SqlDatabase& operator=(const SqlDatabase&) = delete;

  // Statements without parameters, one or more.
  void exec(const std::string& sql);
  std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& parameters = {});
  // Returns the number of changed rows.
  int execute(const std::string& sql, const std::vector<SqlValue>& parameters = {});
  std::int64_t lastInsertRowId() const;
  // Runs the work between BEGIN IMMEDIATE and COMMIT; anything thrown rolls it back.
  template <typename F>
  auto transaction(F&& work) -> decltype(work()) {
    exec("BEGIN IMMEDIATE");
    try {
      if constexpr (std::is_void_v<decltype(work())>) {
        work();
        exec("COMMIT");
      } else {
        auto result = work();
        exec("COMMIT");
        return result;
      }
    } catch (...) {
      rollbackQuietly();
      throw;
    }
  }
  bool inTransaction() const;

private:
  explicit SqlDatabase(sqlite3* handle) : db_(handle) {}
  [[noreturn]] void fail(int code) const;
  void rollbackQuietly();
  sqlite3* db_;
};

}  // namespace halvex::data_access
