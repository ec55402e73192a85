#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "infrastructure/data_access/database_connection.h"
#include "shared/async/tasks.h"

namespace halvex::data_access {

// The tables in the order they are created (parents before children).
inline constexpr const char* kAllTables[] = {"cloud_job",          "user",       "device_sample_request",
                                             "device_network_job", "log_search_job", "report_job",
                                             "device_info",        "data_profile"};

inline constexpr int kSchemaVersion = 1;

// Creates the schema on a new file, refuses a version it has no upgrade step for, and runs the
// pragmas of every open. Runs on the connection worker right after the key is given.
void migrate(SqlDatabase& db);

// The program's local encrypted database: the outbox of everything that waits for the cloud.
class AppDatabase {
public:
  explicit AppDatabase(std::unique_ptr<DatabaseConnection> connection) : connection_(std::move(connection)) {}

  // Runs work once on the connection.
  template <typename R>
  QCoro::Task<R> run(std::function<R(SqlDatabase&)> work) {
    return connection_->run<R>(std::move(work));
  }

  // Runs work, inside one transaction when asked, and retries it on any failure: maxRetries
  // tries in all, waiting 500 ms, then twice as long before each next try. The last failure
  // reaches the caller unchanged.
  template <typename R>
  QCoro::Task<R> withRetry(std::function<R(SqlDatabase&)> work, int maxRetries = 3, bool withTransaction = false) {
    // Named locals only around co_await: GCC 12 destroys temporaries of an awaited expression twice.
    std::function<R(SqlDatabase&)> attempt = work;
    if (withTransaction)
      attempt = [work](SqlDatabase& db) { return db.transaction([&] { return work(db); }); };
    auto wait = firstRetryDelay_;
    for (int tries = 0; tries < maxRetries;) {
      std::exception_ptr failure;
      try {
        auto task = run<R>(attempt);
        if constexpr (std::is_void_v<R>) {
          co_await std::move(task);
          co_return;
        } else {
          auto result = co_await std::move(task);
          co_return result;
        }
      } catch (...) {
        failure = std::current_exception();
      }
      if (++tries == maxRetries) std::rethrow_exception(failure);
      auto pause = delay(wait);
      co_await std::move(pause);
      wait *= 2;
    }
    throw std::logic_error("This should never happen");
  }

  void close() { connection_->close(); }

  // Tests shorten the waits between tries.
  void setFirstRetryDelay(std::chrono::milliseconds delay) { firstRetryDelay_ = delay; }

private:
  std::unique_ptr<DatabaseConnection> connection_;
  std::chrono::milliseconds firstRetryDelay_{500};
};

}  // namespace halvex::data_access
