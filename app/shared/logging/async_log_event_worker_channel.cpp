/*
 * Runs log dispatching on a worker of its own, fed by messages. Opening spawns the worker, which
 * answers with its port; the first message sent there is a dispatcher, and events and replacement
 * dispatchers follow on the same port. One loop handles them in order, and an empty message ends
 * it. A completer shared by both sides tells the destructor that the loop is done, so close() has
 * to come before destruction if queued events are to be waited for.
 */
#include "shared/logging/async_log_event_worker_channel.h"

#include <chrono>
#include <thread>

#include "shared/async/tasks.h"

namespace halvex::logging {
namespace {

constexpr const char* kChannelLogger = "LogEventChannel";

using DispatcherMessage = std::shared_ptr<LogEventDispatcher>;

// Built outside the coroutine below: GCC mis-compiles literal initializer lists inside co_await.
LogEvent attachedEvent() {
  return LogEvent::internal(LogLevel::debug, kChannelLogger, "Attached log event dispatcher to worker {Id}", {"unknown"});
}
LogEvent unexpectedMessageEvent(const Message& message) {
  return LogEvent::internal(LogLevel::error, kChannelLogger, "Unexpected message type {Type} received on log event channel",
                            {message.type().name()});
}
LogEvent closingEvent() { return LogEvent::internal(LogLevel::debug, kChannelLogger, "Log event channel worker is closing"); }

QCoro::Task<void> dispatchOn(std::shared_ptr<LogEventDispatcher> dispatcher, LogEvent event) {
  try {
    co_await LogEventDispatcher::dispatch(std::move(dispatcher), std::move(event));
  } catch (...) {
    // An appender failure must not end the loop: later events still deserve their lines.
    Worker::reportError(std::current_exception());
  }
}

// The dispatcher worker's loop: one message at a time, each fully handled before the next.
QCoro::Task<void> runDispatcherLoop(std::shared_ptr<ReceivePort> port, Completer<void> finished) {
  std::shared_ptr<LogEventDispatcher> current;
  for (;;) {
    Message message;
    try {
      message = co_await port->next();
    } catch (const PortClosedError&) {
      break;
    }
    // An empty message is the close signal from close(); whatever was queued before it has been
    // handled by now.
    if (!message.has_value()) break;
    if (auto* dispatcher = std::any_cast<DispatcherMessage>(&message)) {
      current = *dispatcher;
      co_await dispatchOn(current, attachedEvent());
    } else if (auto* event = std::any_cast<LogEvent>(&message)) {
      // Without a dispatcher there is nowhere to write, so the event is dropped. open() sends the
      // dispatcher ahead of everything else to keep this from happening.
      if (current) co_await dispatchOn(current, std::move(*event));
    } else if (current) {
      co_await dispatchOn(current, unexpectedMessageEvent(message));
    }
  }
  if (current)
    co_await dispatchOn(current, closingEvent());
  port->close();
  // Completed only after the closing event was dispatched, because the destructor stops waiting
  // for the worker as soon as it sees this.
  finished.complete();
  Worker::exitCurrent();
}

void dispatcherWorkerEntry(SendPort mainPort, Completer<void> finished) {
  auto port = std::make_shared<ReceivePort>();
  // Must be the first answer: open() waits for exactly one message and casts it to a SendPort.
  mainPort.send(port->sendPort());
  // The coroutine takes the port and the completer as parameters, so they stay alive after this
  // function returns.
  fireAndForget(runDispatcherLoop(std::move(port), std::move(finished)));
}

}  // namespace

QCoro::Task<std::shared_ptr<AsyncLogEventWorkerChannel>> AsyncLogEventWorkerChannel::open(
    std::string portName, std::shared_ptr<LogEventDispatcher> dispatcher) {
  std::shared_ptr<AsyncLogEventWorkerChannel> channel(new AsyncLogEventWorkerChannel());
  auto firstDispatcher = dispatcher;
  channel->errorPort_ = std::make_unique<ReceivePort>();
  // Worker errors go through the dispatcher given to open(), on this side, so they don't depend on
  // the worker that failed. A later setDispatcher() doesn't change which one is used here.
  channel->errorPort_->listen([firstDispatcher](Message message) {
    auto* error = std::any_cast<WorkerError>(&message);
    if (error == nullptr) return;
    fireAndForget(LogEventDispatcher::dispatch(
        firstDispatcher, LogEvent::internal(LogLevel::error, kChannelLogger,
                                            "Log event channel worker failed: {Error}, stacktrace:\n{StackTrace}",
                                            {error->message, error->stackTrace})));
  });

  ReceivePort answers;
  auto mainPort = answers.sendPort();
  auto finished = channel->workerFinished_;
  channel->worker_ = Worker::spawn(
      "LogEventDispatcher", [mainPort, finished] { dispatcherWorkerEntry(mainPort, finished); },
      channel->errorPort_->sendPort());
  Message reply = co_await answers.next();
  channel->workerPort_ = std::any_cast<SendPort>(reply);
  // The worker gets a clone, as a dispatcher belongs to one worker. It is sent before the port is
  // registered, so an event from someone who looked up the name can't arrive ahead of it.
  channel->workerPort_.send(DispatcherMessage(dispatcher->clone()));

  // When the name is taken, only lookups by name lead to the earlier port; this channel's own
  // send() still uses workerPort_.
  if (!PortRegistry::registerPortWithName(channel->workerPort_, portName)) {
    channel->workerPort_.send(LogEvent::internal(LogLevel::debug, kChannelLogger,
                                                 "Port with name {Name} had already been registered. Reusing existing port.",
                                                 {portName}));
  }
  co_return channel;
}

AsyncLogEventWorkerChannel::~AsyncLogEventWorkerChannel() {
  if (closing_) {
    // Give the worker the chance to write what was queued before the close.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Blocks the calling thread, checking every millisecond, for at most 5 seconds, so a stuck
    // appender can't hold up the exit for good.
    while (!workerFinished_.isCompleted() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker_.reset();
}

void AsyncLogEventWorkerChannel::send(LogEvent event) { workerPort_.send(std::move(event)); }

void AsyncLogEventWorkerChannel::setDispatcher(const LogEventDispatcher& dispatcher) {
  workerPort_.send(DispatcherMessage(dispatcher.clone()));
}

void AsyncLogEventWorkerChannel::close() {
  if (closing_) return;
  closing_ = true;
  workerPort_.send(Message{});
}

}  // namespace halvex::logging
