#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shared/async/ports.h"

namespace halvex {

// An error that escaped a worker, as delivered to its error port.
struct WorkerError {
  std::string workerName;
  std::string message;
  std::string stackTrace;
};

// A thread with its own event loop that shares no mutable state with other workers: it talks to
// them only through ports. The entry runs first thing on the new thread; typically it makes a
// ReceivePort and sends its SendPort back to the creator. Destroying the handle stops the worker.
class Worker {
public:
  using Entry = std::function<void()>;

  // errorPort, when given, receives a WorkerError for each exception that escapes the entry or a
  // port handler of the worker; the worker keeps running.
  static std::unique_ptr<Worker> spawn(std::string name, Entry entry,
                                       std::optional<SendPort> errorPort = std::nullopt);
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Ends the event loop (after the event being handled) and waits for the thread.
  void stop();
  bool isRunning() const;
  const std::string& name() const { return name_; }

  // Ends the calling worker's loop; for use inside a worker.
  static void exitCurrent();
  // Reports an error of the calling worker to its error port; on the main worker (or a worker
  // without error port) it goes to the uncaught-error handler.
  static void reportError(std::exception_ptr error);
  // Name of the calling worker ("main" on the main worker, "" on a foreign thread).
  static std::string currentName();

private:
  class Thread;
  explicit Worker(std::string name);
  std::string name_;
  std::unique_ptr<Thread> thread_;
};

}  // namespace halvex
