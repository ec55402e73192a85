#include "infrastructure/data_access/database_connection.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <QCoreApplication>

namespace halvex::data_access {
namespace {

void connectionWorkerEntry(SendPort creator, Completer<void> finished) {
  auto port = std::make_shared<ReceivePort>();
  auto db = std::make_shared<std::unique_ptr<SqlDatabase>>();
  port->listen([port, db, finished](Message message) mutable {
    auto* job = std::any_cast<DatabaseConnection::Job>(&message);
    if (job == nullptr) {
      // An empty message closes the connection and ends the worker.
      db->reset();
      port->close();
      finished.complete();
      Worker::exitCurrent();
      return;
    }
    job->run(*db);
  });
  creator.send(port->sendPort());
}

// Connections opened on the main worker. Without a Qt application no thread gets its events, so a
// connection closed during static destruction would wait for ever: the application closes them
// on its way out instead, after the statements already issued.
std::mutex gOpenMutex;
std::vector<DatabaseConnection*>& openOnMainWorker() {
  static std::vector<DatabaseConnection*> connections;
  return connections;
}

void forgetOpen(DatabaseConnection* connection) {
  std::lock_guard lock(gOpenMutex);
  auto& open = openOnMainWorker();
  open.erase(std::remove(open.begin(), open.end(), connection), open.end());
}

void closeAtApplicationExit() {
  std::vector<DatabaseConnection*> open;
  {
    std::lock_guard lock(gOpenMutex);
    open.swap(openOnMainWorker());
  }
  for (auto* connection : open) connection->close();
}

void closeWhenTheApplicationEnds(DatabaseConnection* connection) {
  if (!isMainWorker()) return;
  std::lock_guard lock(gOpenMutex);
  openOnMainWorker().push_back(connection);
  // Once per application: a later one (as in tests) gets its own.
  qRemovePostRoutine(closeAtApplicationExit);
  qAddPostRoutine(closeAtApplicationExit);
}

}  // namespace

QCoro::Task<void> DatabaseConnection::ensureStarted() {
  if (worker_ && opener_) co_return;
  if (starting_) {
    auto pending = *starting_;
    co_await pending;
    co_return;
  }
  Completer<void> started;
  starting_ = started.future();
  try {
    if (!opener_) {
      auto preparing = preparation_();
      opener_ = co_await std::move(preparing);
    }
    if (!worker_) {
      ReceivePort answers;
      auto creator = answers.sendPort();
      finished_ = Completer<void>();
      worker_ = Worker::spawn("DatabaseConnection",
                              [creator, finished = finished_] { connectionWorkerEntry(creator, finished); });
      auto reply = answers.next();
      auto message = co_await reply;
      workerPort_ = std::any_cast<SendPort>(message);
      closeWhenTheApplicationEnds(this);
    }
  } catch (...) {
    starting_.reset();
    started.completeError(std::current_exception());
    throw;
  }
  starting_.reset();
  started.complete();
}

void DatabaseConnection::close() {
  if (!worker_) return;
  forgetOpen(this);
  // Statements issued before the close still run and answer their callers. Once the application
  // is gone the worker gets no events and cannot answer: it is only stopped.
  if (QCoreApplication::instance() != nullptr && workerPort_.send(Message{})) {
    while (!finished_.isCompleted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker_->stop();
  worker_.reset();
  workerPort_ = SendPort();
  opener_ = nullptr;
}

}  // namespace halvex::data_access
