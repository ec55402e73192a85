/*
 * Runs an entry function and then an event loop on a new thread, and routes errors raised there. A
 * thread-local pointer, set for the length of the thread's run, tells the static methods which
 * worker is calling. Errors go to that worker's port if it has one that accepts them, otherwise to
 * the uncaught-error handler.
 */
#include "shared/async/worker.h"

#include <QThread>

#include "shared/async/post.h"
#include "shared/async/uncaught.h"

namespace halvex {
namespace {
struct CurrentWorker {
  std::string name;
  std::optional<SendPort> errorPort;
};
thread_local CurrentWorker* tCurrent = nullptr;
}  // namespace

class Worker::Thread : public QThread {
public:
  Thread(std::string name, Entry entry, std::optional<SendPort> errorPort)
      : info_{std::move(name), std::move(errorPort)}, entry_(std::move(entry)) {}

protected:
  void run() override {
    // Set before the entry runs, so that errors and name lookups inside it already find this
    // worker.
    tCurrent = &info_;
    try {
      entry_();
    } catch (...) {
      Worker::reportError(std::current_exception());
    }
    // Releases what the entry captured now, on this thread, instead of holding it until the handle
    // is destroyed.
    entry_ = nullptr;
    exec();
    tCurrent = nullptr;
  }

private:
  CurrentWorker info_;
  Entry entry_;
};

std::unique_ptr<Worker> Worker::spawn(std::string name, Entry entry, std::optional<SendPort> errorPort) {
  std::unique_ptr<Worker> worker(new Worker(name));
  worker->thread_ = std::make_unique<Thread>(std::move(name), std::move(entry), std::move(errorPort));
  // Uses the worker's own copy of the name, since the parameter was moved from just above.
  worker->thread_->setObjectName(QString::fromStdString(worker->name_));
  worker->thread_->start();
  return worker;
}

Worker::Worker(std::string name) : name_(std::move(name)) {}

Worker::~Worker() { stop(); }

void Worker::stop() {
  if (!thread_) return;
  thread_->quit();
  thread_->wait();
}

bool Worker::isRunning() const { return thread_ && thread_->isRunning(); }

void Worker::exitCurrent() {
  if (tCurrent == nullptr) return;
  QThread::currentThread()->quit();
}

void Worker::reportError(std::exception_ptr error) {
  if (tCurrent != nullptr && tCurrent->errorPort) {
    // No portable stack trace of a caught exception; the message carries what there is.
    if (tCurrent->errorPort->send(WorkerError{tCurrent->name, describeException(error), ""})) return;
  }
  reportUncaughtError(error);
}

std::string Worker::currentName() {
  if (tCurrent != nullptr) return tCurrent->name;
  return isMainWorker() ? "main" : "";
}

}  // namespace halvex
