#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "infrastructure/data_access/database_connection.h"
#include "infrastructure/data_access/schema/schema_entities.h"
#include "shared/async/tasks.h"

namespace halvex::data_access {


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

  // The tables, for the data-access objects built on this instance.
  const CloudJobTable& cloudJobTable() const { return tables_.cloudJob; }
  const UserTable& userTable() const { return tables_.user; }
  const DeviceSampleRequestTable& deviceSampleRequestTable() const { return tables_.deviceSampleRequest; }
  const DeviceNetworkJobTable& deviceNetworkJobTable() const { return tables_.deviceNetworkJob; }
  const LogSearchJobTable& logSearchJobTable() const { return tables_.logSearchJob; }
  const ReportJobTable& reportJobTable() const { return tables_.reportJob; }
  const DeviceInfoTable& deviceInfoTable() const { return tables_.deviceInfo; }
  const DataProfileTable& dataProfileTable() const { return tables_.dataProfile; }
  // Every table in the order of creation.
  static const std::vector<const TableInfo*>& allSchemaEntities() { return data_access::allSchemaEntities(); }

  // Tests shorten the waits between tries.
  void setFirstRetryDelay(std::chrono::milliseconds delay) { firstRetryDelay_ = delay; }

private:
  struct Tables {
    CloudJobTable cloudJob{cloudJobTableInfo()};
    UserTable user{userTableInfo()};
    DeviceSampleRequestTable deviceSampleRequest{deviceSampleRequestTableInfo()};
    DeviceNetworkJobTable deviceNetworkJob{deviceNetworkJobTableInfo()};
    LogSearchJobTable logSearchJob{logSearchJobTableInfo()};
    ReportJobTable reportJob{reportJobTableInfo()};
    DeviceInfoTable deviceInfo{deviceInfoTableInfo()};
    DataProfileTable dataProfile{dataProfileTableInfo()};
  };
  std::unique_ptr<DatabaseConnection> connection_;
  Tables tables_;
  std::chrono::milliseconds firstRetryDelay_{500};
};

}  // namespace halvex::data_access
