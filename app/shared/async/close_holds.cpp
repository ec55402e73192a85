/*
 * Counts pieces of work that a close has to wait for and runs callbacks once the count falls to
 * zero or their time limit passes. whenReleased registers a waiter, and the last release or the
 * waiter's timer leads to finish. The count and the waiter list have no lock, so they belong to
 * one thread with an event loop.
 */
#include "shared/async/close_holds.h"

#include <QTimer>

#include <memory>
#include <vector>

namespace halvex {

namespace {

int gHolds = 0;

struct Waiter {
  std::function<void()> then;
  QTimer* limit = nullptr;
};

std::vector<std::shared_ptr<Waiter>>& waiters() {
  static std::vector<std::shared_ptr<Waiter>> all;
  return all;
}

void finish(const std::shared_ptr<Waiter>& waiter) {
  auto& all = waiters();
  std::erase(all, waiter);
  if (waiter->limit) {
    waiter->limit->stop();
    // Deletion is deferred because finish may be running inside this timer's own timeout signal.
    waiter->limit->deleteLater();
    waiter->limit = nullptr;
  }
  if (auto then = std::move(waiter->then)) then();
}

void releaseOne() {
  if (--gHolds > 0) return;
  // Later: the last hold goes inside the work that held it.
  auto pending = waiters();
  for (const auto& waiter : pending) QTimer::singleShot(0, [waiter] { if (waiter->then) finish(waiter); });
}

}  // namespace

CloseHolds::Hold::Hold() : held_(true) { ++gHolds; }

CloseHolds::Hold::~Hold() { release(); }

// The hold changes owner without touching the count; the emptied source then releases nothing in
// its destructor.
CloseHolds::Hold::Hold(Hold&& other) noexcept : held_(other.held_) { other.held_ = false; }

CloseHolds::Hold& CloseHolds::Hold::operator=(Hold&& other) noexcept {
  if (this != &other) {
    release();
    held_ = other.held_;
    other.held_ = false;
  }
  return *this;
}

void CloseHolds::Hold::release() {
  // A second release, or the destructor after a manual one, must not lower the count again.
  if (!held_) return;
  held_ = false;
  releaseOne();
}

int CloseHolds::count() { return gHolds; }

void CloseHolds::whenReleased(std::chrono::milliseconds limit, std::function<void()> then) {
  auto waiter = std::make_shared<Waiter>();
  waiter->then = std::move(then);
  if (gHolds == 0) {
    QTimer::singleShot(0, [waiter] { if (waiter->then) finish(waiter); });
    return;
  }
  waiters().push_back(waiter);
  waiter->limit = new QTimer;
  waiter->limit->setSingleShot(true);
  QObject::connect(waiter->limit, &QTimer::timeout, [waiter] { if (waiter->then) finish(waiter); });
  waiter->limit->start(limit);
}

}  // namespace halvex
