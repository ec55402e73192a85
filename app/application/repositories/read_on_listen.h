#pragma once
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "shared/async/stream.h"
#include "shared/async/tasks.h"

namespace halvex::settings {

namespace detail {
template <typename T>
QCoro::Task<void> emitRead(std::weak_ptr<void> owner, BroadcastSubject<T>* subject,
                           std::function<QCoro::Task<std::optional<T>>()> read) {
  if (owner.expired()) co_return;
  auto value = co_await read();
  if (value && !owner.expired()) subject->add(*value);
}
}  // namespace detail

// A read that always gives a value, as the optional that readOnEveryListen takes.
template <typename T>
QCoro::Task<std::optional<T>> asOptional(QCoro::Task<T> task) {
  co_return co_await std::move(task);
}

// Gives a settings subject its on-listen action: each new listener triggers a read whose value
// goes to every current listener (nothing is emitted when the read gives nothing). The subject
// belongs to owner; once owner is gone the action does nothing.
template <typename T>
void readOnEveryListen(std::weak_ptr<void> owner, BroadcastSubject<T>& subject,
                       std::function<QCoro::Task<std::optional<T>>()> read) {
  subject.setOnListen([owner, subject = &subject, read] { fireAndForget(detail::emitRead(owner, subject, read)); });
}

// The same for a member read of the owner that always gives a value.
template <typename T, typename Owner>
void readOnEveryListen(std::weak_ptr<void> owner, BroadcastSubject<T>& subject, Owner* self,
                       QCoro::Task<T> (Owner::*read)()) {
  readOnEveryListen<T>(std::move(owner), subject, [self, read] { return asOptional((self->*read)()); });
}

}  // namespace halvex::settings
