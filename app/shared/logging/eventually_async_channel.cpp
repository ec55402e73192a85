/*
 * Forwards events to the dispatcher worker once it is open and dispatches them on the calling
 * worker until then. The worker is opened in a coroutine posted to the event loop, so send(),
 * setDispatcher() and close() can all run before it finishes; the flags record what happened
 * meanwhile.
 */
#include "shared/logging/eventually_async_channel.h"

#include "shared/async/post.h"
#include "shared/async/tasks.h"

namespace halvex::logging {

std::shared_ptr<EventuallyAsyncChannel> EventuallyAsyncChannel::open(std::shared_ptr<LogEventDispatcher> dispatcher,
                                                                     Completer<void> ready, std::string portName) {
  std::shared_ptr<EventuallyAsyncChannel> channel(new EventuallyAsyncChannel(std::move(dispatcher)));
  // Started from the event loop, so the caller always gets the channel before the worker is up.
  postToCurrentThread([channel, ready, portName] { fireAndForget(openWorkerChannel(channel, ready, portName)); });
  return channel;
}

QCoro::Task<void> EventuallyAsyncChannel::openWorkerChannel(std::shared_ptr<EventuallyAsyncChannel> self,
                                                            Completer<void> ready, std::string portName) {
  auto workerChannel = co_await AsyncLogEventWorkerChannel::open(std::move(portName), self->dispatcher_);
  // close() ran during the await and found no worker channel to close, so the new one has to be
  // ended here.
  if (self->closed_) {
    workerChannel->close();
  } else {
    self->workerChannel_ = workerChannel;
    // The worker was opened with the dispatcher of that moment; one set during the await still has
    // to be sent.
    if (self->dispatcherReplaced_) workerChannel->setDispatcher(*self->dispatcher_);
  }
  ready.complete();
}

void EventuallyAsyncChannel::send(LogEvent event) {
  if (closed_) return;
  if (workerChannel_) {
    workerChannel_->send(std::move(event));
    return;
  }
  fireAndForget(LogEventDispatcher::dispatch(dispatcher_, std::move(event)));
}

void EventuallyAsyncChannel::setDispatcher(std::shared_ptr<LogEventDispatcher> dispatcher) {
  if (closed_) return;
  if (workerChannel_) workerChannel_->setDispatcher(*dispatcher);
  dispatcher_ = std::move(dispatcher);
  dispatcherReplaced_ = true;
}

void EventuallyAsyncChannel::close() {
  if (closed_) return;
  closed_ = true;
  if (workerChannel_) {
    workerChannel_->close();
    // If this is the last reference, the worker channel's destructor runs here and waits for the
    // worker.
    workerChannel_.reset();
  }
}

std::optional<SendPort> EventuallyAsyncChannel::workerPort() const {
  if (!workerChannel_) return std::nullopt;
  return workerChannel_->workerPort();
}

}  // namespace halvex::logging
