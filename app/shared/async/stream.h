#pragma once
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include <QCoro/QCoroTask>

#include "shared/async/completer.h"
#include "shared/async/uncaught.h"

namespace halvex {

// One listener's handle. cancel() is idempotent and takes effect at once, also in the middle of a
// delivery: a cancelled listener gets no further event, not even the rest of the current one.
class Subscription {
public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel)
      : state_(std::make_shared<State>(State{std::move(cancel)})) {}

  void cancel() {
    if (!state_ || !state_->cancel) return;
    auto fn = std::exchange(state_->cancel, nullptr);
    fn();
  }
  bool isActive() const { return state_ && state_->cancel != nullptr; }

private:
  struct State {
    std::function<void()> cancel;
  };
  std::shared_ptr<State> state_;
};

// Cancels its subscriptions when destroyed; for owners such as screens' state holders.
class SubscriptionBag {
public:
  SubscriptionBag() = default;
  SubscriptionBag(const SubscriptionBag&) = delete;
  SubscriptionBag& operator=(const SubscriptionBag&) = delete;
  ~SubscriptionBag() { cancelAll(); }
  void add(Subscription s) { subscriptions_.push_back(std::move(s)); }
  void cancelAll() {
    for (auto& s : subscriptions_) s.cancel();
    subscriptions_.clear();
  }

private:
  std::vector<Subscription> subscriptions_;
};

template <typename T>
struct StreamObserver {
  std::function<void(const T&)> onData;
  std::function<void(std::exception_ptr)> onError;
  std::function<void()> onDone;
};

class StreamClosedError : public std::runtime_error {
public:
  StreamClosedError() : std::runtime_error("Stream closed without an element") {}
};

// A source of events on one worker. Streams are cheap handles onto a subject or onto another
// stream; events are delivered synchronously in the order they were added, on the thread that adds
// them. Subjects are not thread-safe: other workers reach them through a message port.
template <typename T>
class Stream {
public:
  using Subscribe = std::function<Subscription(StreamObserver<T>)>;
  Stream() = default;
  explicit Stream(Subscribe subscribe) : subscribe_(std::move(subscribe)) {}

  Subscription listen(std::function<void(const T&)> onData,
                      std::function<void(std::exception_ptr)> onError = {},
                      std::function<void()> onDone = {}) const {
    if (!subscribe_) return {};
    return subscribe_({std::move(onData), std::move(onError), std::move(onDone)});
  }

  template <typename F>
  auto map(F f) const -> Stream<std::invoke_result_t<F, const T&>> {
    using R = std::invoke_result_t<F, const T&>;
    auto source = *this;
    return Stream<R>([source, f](StreamObserver<R> o) {
      return source.listen(
          [o, f](const T& v) {
            std::optional<R> mapped;
            try {
              mapped.emplace(f(v));
            } catch (...) {
              if (o.onError) o.onError(std::current_exception());
              else reportUncaughtError(std::current_exception());
              return;
            }
            o.onData(*mapped);
          },
          o.onError, o.onDone);
    });
  }

  template <typename P>
  Stream<T> where(P predicate) const {
    auto source = *this;
    return Stream<T>([source, predicate](StreamObserver<T> o) {
      return source.listen([o, predicate](const T& v) { if (predicate(v)) o.onData(v); },
                           o.onError, o.onDone);
    });
  }

  // Completes with the next event; an error event fails it, the end of the stream fails it with
  // StreamClosedError.
  Future<T> first() const {
    Completer<T> completer;
    auto subscription = std::make_shared<Subscription>();
    auto done = std::make_shared<bool>(false);
    *subscription = listen(
        [completer, subscription, done](const T& v) mutable {
          if (*done) return;
          *done = true;
          subscription->cancel();
          completer.complete(v);
        },
        [completer, subscription, done](std::exception_ptr e) mutable {
          if (*done) return;
          *done = true;
          subscription->cancel();
          completer.completeError(e);
        },
        [completer, done]() mutable {
          if (*done) return;
          *done = true;
          completer.completeError(StreamClosedError());
        });
    if (*done) subscription->cancel();
    return completer.future();
  }

private:
  Subscribe subscribe_;
};

namespace detail {

template <typename T>
class SubjectCore : public std::enable_shared_from_this<SubjectCore<T>> {
public:
  struct Listener {
    StreamObserver<T> observer;
    bool active = true;
  };
  using Event = std::variant<T, std::exception_ptr, std::monostate>;  // data, error, done

  Subscription subscribe(StreamObserver<T> observer) {
    if (closed_) {
      if (observer.onDone) observer.onDone();
      return {};
    }
    auto listener = std::make_shared<Listener>(Listener{std::move(observer)});
    listeners_.push_back(listener);
    std::weak_ptr<SubjectCore> weak = this->shared_from_this();
    std::weak_ptr<Listener> weakListener = listener;
    Subscription subscription([weak, weakListener] {
      auto core = weak.lock();
      auto l = weakListener.lock();
      if (!l) return;
      l->active = false;
      if (core) core->removeInactive();
    });
    if (onListen) onListen(*listener);
    return subscription;
  }

  void push(Event event) {
    if (closed_) throw std::logic_error("Cannot add event after closing");
    if (std::holds_alternative<std::monostate>(event)) closed_ = true;
    queue_.push_back(std::move(event));
    if (delivering_) return;  // the outer delivery loop takes it, keeping one order for everyone
    delivering_ = true;
    auto self = this->shared_from_this();  // a listener may drop the last owner of the subject
    while (!queue_.empty()) {
      Event next = std::move(queue_.front());
      queue_.pop_front();
      auto snapshot = listeners_;
      for (auto& l : snapshot) {
        if (!l->active) continue;
        deliver(*l, next);
      }
    }
    delivering_ = false;
    if (closed_) listeners_.clear();
  }

  static void deliver(Listener& l, const Event& event) {
    try {
      if (auto* v = std::get_if<T>(&event)) {
        if (l.observer.onData) l.observer.onData(*v);
      } else if (auto* e = std::get_if<std::exception_ptr>(&event)) {
        if (l.observer.onError) l.observer.onError(*e);
        else reportUncaughtError(*e);
      } else {
        l.active = false;
        if (l.observer.onDone) l.observer.onDone();
      }
    } catch (...) {
      reportUncaughtError(std::current_exception());
    }
  }

  void removeInactive() {
    if (delivering_) return;  // the snapshot of the running delivery skips it by its flag
    std::erase_if(listeners_, [](const auto& l) { return !l->active; });
  }

  bool hasListener() const {
    for (auto& l : listeners_)
      if (l->active) return true;
    return false;
  }

  std::function<void(Listener&)> onListen;
  bool closed_ = false;

private:
  std::vector<std::shared_ptr<Listener>> listeners_;
  std::deque<Event> queue_;
  bool delivering_ = false;
};

}  // namespace detail

// Hands every event to every current listener; a late listener gets only later events.
template <typename T>
class BroadcastSubject {
public:
  BroadcastSubject() : core_(std::make_shared<detail::SubjectCore<T>>()) {}

  void add(T value) { core_->push(typename detail::SubjectCore<T>::Event(std::in_place_index<0>, std::move(value))); }
  void addError(std::exception_ptr error) {
    core_->push(typename detail::SubjectCore<T>::Event(std::in_place_index<1>, error));
  }
  void close() {
    if (!core_->closed_) core_->push(typename detail::SubjectCore<T>::Event(std::in_place_index<2>));
  }
  bool isClosed() const { return core_->closed_; }
  bool hasListener() const { return core_->hasListener(); }

  // Called each time a listener subscribes, before it gets any event.
  void setOnListen(std::function<void()> onListen) {
    core_->onListen = [fn = std::move(onListen)](auto&) { fn(); };
  }

  Stream<T> stream() const {
    std::weak_ptr<detail::SubjectCore<T>> weak = core_;
    return Stream<T>([weak](StreamObserver<T> o) -> Subscription {
      if (auto core = weak.lock()) return core->subscribe(std::move(o));
      if (o.onDone) o.onDone();
      return {};
    });
  }

protected:
  std::shared_ptr<detail::SubjectCore<T>> core_;
};

// A broadcast subject that remembers its latest value and gives it to each new listener at once.
template <typename T>
class BehaviorSubject : public BroadcastSubject<T> {
public:
  BehaviorSubject() : latest_(std::make_shared<std::optional<T>>()) { installReplay(); }
  explicit BehaviorSubject(T seed) : latest_(std::make_shared<std::optional<T>>(std::move(seed))) {
    installReplay();
  }

  void add(T value) {
    *latest_ = value;
    BroadcastSubject<T>::add(std::move(value));
  }
  bool hasValue() const { return latest_->has_value(); }
  const T& value() const {
    if (!latest_->has_value()) throw std::logic_error("BehaviorSubject has no value");
    return **latest_;
  }
  std::optional<T> valueOrNull() const { return *latest_; }

private:
  void installReplay() {
    this->core_->onListen = [latest = latest_](typename detail::SubjectCore<T>::Listener& l) {
      if (latest->has_value()) detail::SubjectCore<T>::deliver(l, typename detail::SubjectCore<T>::Event(std::in_place_index<0>, **latest));
    };
  }
  std::shared_ptr<std::optional<T>> latest_;
};

}  // namespace halvex
