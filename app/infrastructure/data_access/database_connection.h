#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <QCoro/QCoroTask>

#include "infrastructure/data_access/sql_database.h"
#include "shared/async/completer.h"
#include "shared/async/ports.h"
#include "shared/async/worker.h"

namespace halvex::data_access {

// The database connection worker: one connection, opened lazily by the first statement, on a
// thread of its own. Statements run one at a time in the order they were issued; a piece of work
// that holds a transaction holds the connection until it ends.
class DatabaseConnection {
public:
  // Runs on the connection worker: opens the connection and prepares the schema.
  using Opener = std::function<std::unique_ptr<SqlDatabase>()>;
  // Runs on the calling worker before the first statement (reads the key, say).
  using Preparation = std::function<QCoro::Task<Opener>()>;

  explicit DatabaseConnection(Preparation preparation) : preparation_(std::move(preparation)) {}
  ~DatabaseConnection() { close(); }
  DatabaseConnection(const DatabaseConnection&) = delete;
  DatabaseConnection& operator=(const DatabaseConnection&) = delete;

  // Runs work on the connection and hands its result (or its failure) back to the caller.
  template <typename R>
  QCoro::Task<R> run(std::function<R(SqlDatabase&)> work) {
    auto started = ensureStarted();
    co_await std::move(started);
    Completer<R> done;
    auto opener = opener_;
    const bool sent = workerPort_.send(Job{[opener, work, done](std::unique_ptr<SqlDatabase>& db) mutable {
      try {
        if (!db) db = opener();
        if constexpr (std::is_void_v<R>) {
          work(*db);
          done.complete();
        } else {
          done.complete(work(*db));
        }
      } catch (...) {
        done.completeError(std::current_exception());
      }
    }});
    if (!sent) throw std::logic_error("The database connection is closed");
    auto future = done.future();
    if constexpr (std::is_void_v<R>) {
      co_await future;
    } else {
      auto result = co_await future;
      co_return result;
    }
  }

  // Ends the worker after the statements already issued; the connection closes with it.
  void close();
  bool isOpen() const { return worker_ != nullptr; }

  struct Job {
    std::function<void(std::unique_ptr<SqlDatabase>&)> run;
  };

private:
  QCoro::Task<void> ensureStarted();

  Preparation preparation_;
  Opener opener_;
  std::unique_ptr<Worker> worker_;
  SendPort workerPort_;
  Completer<void> finished_;
  std::optional<Future<void>> starting_;
};

}  // namespace halvex::data_access
