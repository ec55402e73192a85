#pragma once
#include <exception>
#include <functional>
#include <memory>

#include "shared/async/stream.h"
#include "shared/exceptions/state_error.h"

namespace halvex::hostlink {

// A stream fed by a native session: listened to once; the session starts on listen and is closed
// on cancel, also when the stream ends by itself.
template <typename T>
class NativeStream {
public:
  struct Sink {
    std::function<void(const T&)> add;
    std::function<void(std::exception_ptr)> addError;
    std::function<void()> close;
  };
  // `start` begins the session and feeds the sink; `stop` ends it (at most once).
  static Stream<T> create(std::function<void(Sink)> start, std::function<void()> stop) {
    struct State {
      bool listened = false;
      bool stopped = false;
      bool done = false;
      StreamObserver<T> observer;
      std::function<void()> stop;
      void end() {
        if (stopped) return;
        stopped = true;
        if (stop) stop();
      }
    };
    auto state = std::make_shared<State>();
    state->stop = std::move(stop);
    return Stream<T>([state, start = std::move(start)](StreamObserver<T> observer) {
      if (state->listened) throw StateError("Stream has already been listened to.");
      state->listened = true;
      state->observer = std::move(observer);
      std::weak_ptr<State> weak = state;
      Sink sink{
          [weak](const T& value) {
            if (auto s = weak.lock(); s && !s->done && s->observer.onData) s->observer.onData(value);
          },
          [weak](std::exception_ptr error) {
            auto s = weak.lock();
            if (!s || s->done) return;
            if (s->observer.onError) s->observer.onError(error);
            else reportUncaughtError(error);
          },
          [weak] {
            auto s = weak.lock();
            if (!s || s->done) return;
            s->done = true;
            if (s->observer.onDone) s->observer.onDone();
            s->end();
          }};
      start(sink);
      return Subscription([state] {
        state->done = true;
        state->end();
      });
    });
  }
};

}  // namespace halvex::hostlink
