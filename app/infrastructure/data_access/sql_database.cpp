/*
 * Runs SQL over one SQLite handle and hands results back as copies, so no row depends on a live
 * statement. Parameterised SQL takes a single path: prepare compiles and binds, query steps and
 * copies the rows, and the statement is finalized when it leaves scope. A failed open, key,
 * prepare, bind or step ends in fail, which reads the error state kept on the handle and so has to
 * run before another call on that handle replaces it.
 */
#include "infrastructure/data_access/sql_database.h"

#include <memory>

// Has to stand before the include: SQLCipher's sqlite3.h declares sqlite3_key only when this macro
// is defined.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

namespace halvex::data_access {
namespace {

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

}  // namespace

SqliteException::SqliteException(int resultCode, int extendedResultCode, const std::string& message)
    : std::runtime_error("SqliteException(" + std::to_string(extendedResultCode) + "): " + message),
      resultCode_(resultCode),
      extendedResultCode_(extendedResultCode) {}

// Searches in select order and returns the first match, so for "SELECT 1 AS n, 2 AS n" the name n
// gives 1; joined columns with equal names need aliases. The reference points into this row and
// ends with it.
const SqlValue& SqlRow::at(const std::string& name) const {
  for (const auto& [column, value] : columns_)
    if (column == name) return value;
  throw std::out_of_range("No column named " + name);
}

std::int64_t SqlRow::integer(const std::string& name) const {
  auto value = optionalInteger(name);
  if (!value) throw std::runtime_error("Column " + name + " is NULL");
  return *value;
}

std::string SqlRow::text(const std::string& name) const {
  auto value = optionalText(name);
  if (!value) throw std::runtime_error("Column " + name + " is NULL");
  return *value;
}

std::optional<std::int64_t> SqlRow::optionalInteger(const std::string& name) const {
  const auto& value = at(name);
  if (data_access::isNull(value)) return std::nullopt;
  if (const auto* i = std::get_if<std::int64_t>(&value)) return *i;
  // A REAL is cut toward zero, so 2.9 gives 2 and -2.9 gives -2. Text is not parsed: a stored "12"
  // reaches the throw below.
  if (const auto* d = std::get_if<double>(&value)) return static_cast<std::int64_t>(*d);
  throw std::runtime_error("Column " + name + " is not an integer");
}

std::optional<std::string> SqlRow::optionalText(const std::string& name) const {
  const auto& value = at(name);
  if (data_access::isNull(value)) return std::nullopt;
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  // An integer is written out in decimal, 42 as "42", while a REAL is refused.
  if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  throw std::runtime_error("Column " + name + " is not a text");
}

std::unique_ptr<SqlDatabase> SqlDatabase::open(const std::filesystem::path& file, const std::string& key) {
  // Without a key the engine makes a plain, unencrypted file.
  if (key.empty()) throw std::invalid_argument("The database is never opened without its key");
  sqlite3* handle = nullptr;
  const int code = sqlite3_open_v2(file.c_str(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  // SQLite usually supplies a handle even when opening fails. Wrapping it before the code is
  // checked lets the destructor close it when fail throws.
  std::unique_ptr<SqlDatabase> db(new SqlDatabase(handle));
  if (code != SQLITE_OK) db->fail(code);
  sqlite3_extended_result_codes(handle, 1);
  // Another process (the background agent) may hold the file for a moment.
  sqlite3_busy_timeout(handle, 2000);
  if (db->query("PRAGMA cipher_version;").empty())
    throw std::logic_error("Database does not support encryption.");
  // The key has to be set before the first statement that reads the file. SQLCipher does not test
  // it here: a wrong key shows up only at that first read, as SQLITE_NOTADB.
  const int keyed = sqlite3_key(handle, key.data(), static_cast<int>(key.size()));
  if (keyed != SQLITE_OK) db->fail(keyed);
  return db;
}

// Accepts a null handle, as left by an open that could not allocate one.
SqlDatabase::~SqlDatabase() { sqlite3_close_v2(db_); }

// Keeps both forms of the code: a unique violation has the extended code 2067, and 2067 & 0xFF
// gives the primary code 19. The passed code stands in when there is no handle or the handle
// reports 0.
void SqlDatabase::fail(int code) const {
  const int extended = db_ != nullptr ? sqlite3_extended_errcode(db_) : code;
  const char* message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  throw SqliteException(code & 0xFF, extended != 0 ? extended : code, message != nullptr ? message : "");
}

void SqlDatabase::exec(const std::string& sql) {
  // Stops at the first failing statement; the ones before it keep their effect unless a
  // surrounding transaction is rolled back.
  const int code = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) fail(code);
}

namespace {
// The caller must check code before stepping, because a statement comes back after a failed bind
// too. Only the first statement in sql is compiled, so scripts belong in exec.
Statement prepare(sqlite3* db, const std::string& sql, const std::vector<SqlValue>& parameters, int& code) {
  sqlite3_stmt* raw = nullptr;
  code = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
  Statement statement(raw);
  if (code != SQLITE_OK) return statement;
  for (size_t i = 0; i < parameters.size() && code == SQLITE_OK; ++i) {
    // SQLite counts parameters from 1, so parameters[0] fills the first "?". A surplus value ends
    // the loop with SQLITE_RANGE; a placeholder without a value stays NULL.
    const int index = static_cast<int>(i) + 1;
    const auto& value = parameters[i];
    if (const auto* n = std::get_if<std::int64_t>(&value)) {
      code = sqlite3_bind_int64(raw, index, *n);
    } else if (const auto* d = std::get_if<double>(&value)) {
      code = sqlite3_bind_double(raw, index, *d);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
      code = sqlite3_bind_text(raw, index, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else {
      code = sqlite3_bind_null(raw, index);
    }
  }
  return statement;
}
}  // namespace

std::vector<SqlRow> SqlDatabase::query(const std::string& sql, const std::vector<SqlValue>& parameters) {
  int code = SQLITE_OK;
  auto statement = prepare(db_, sql, parameters, code);
  if (code != SQLITE_OK) fail(code);
  std::vector<SqlRow> rows;
  // Any code other than SQLITE_ROW ends the loop. Only SQLITE_DONE is success; after another one,
  // such as SQLITE_BUSY, the rows gathered so far are dropped by the throw.
  while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
    SqlRow row;
    const int count = sqlite3_column_count(statement.get());
    for (int c = 0; c < count; ++c) {
      SqlValue value;
      switch (sqlite3_column_type(statement.get(), c)) {
        case SQLITE_INTEGER: value = static_cast<std::int64_t>(sqlite3_column_int64(statement.get(), c)); break;
        case SQLITE_FLOAT: value = sqlite3_column_double(statement.get(), c); break;
        // The default-constructed variant already holds monostate, which stands for NULL.
        case SQLITE_NULL: break;
        // TEXT and BLOB both become a string. The byte count is asked for after the text, since
        // fetching the text can convert the value and change its length; passing the count keeps
        // embedded zero bytes.
        default: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), c));
          value = std::string(text != nullptr ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement.get(), c)));
        }
      }
      row.add(sqlite3_column_name(statement.get(), c), std::move(value));
    }
    rows.push_back(std::move(row));
  }
  if (code != SQLITE_DONE) fail(code);
  return rows;
}

int SqlDatabase::execute(const std::string& sql, const std::vector<SqlValue>& parameters) {
  query(sql, parameters);
  // Counts the rows of the latest INSERT, UPDATE or DELETE on this connection. An INSERT OR IGNORE
  // that skips its row gives 0; after a statement of another kind, the number still belongs to an
  // earlier change.
  return sqlite3_changes(db_);
}

std::int64_t SqlDatabase::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

bool SqlDatabase::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

void SqlDatabase::rollbackQuietly() {
  // SQLite ends the transaction itself after some errors, and a further ROLLBACK would then fail.
  // The result is ignored so that transaction rethrows the original exception.
  if (inTransaction()) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace halvex::data_access
