#include "shared/async/post.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace halvex {

QObject* currentThreadContext() {
  // Destroyed with the thread's storage; QObject must die on its own thread, which this ensures.
  thread_local QObject context;
  return &context;
}

void postTo(QObject* context, std::function<void()> fn) {
  QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

void postToCurrentThread(std::function<void()> fn) { postTo(currentThreadContext(), std::move(fn)); }

bool isMainWorker() {
  auto* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace halvex
