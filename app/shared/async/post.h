#pragma once
#include <functional>

class QObject;
class QThread;

namespace halvex {

// Runs fn later on the event loop of the calling thread (or of the thread `context` lives in).
// Posts keep their order for one target thread.
void postToCurrentThread(std::function<void()> fn);
void postTo(QObject* context, std::function<void()> fn);

// A QObject living in the calling thread, made on first use; the target for posts to this thread.
QObject* currentThreadContext();

// True on the thread that created the QCoreApplication: the main worker.
bool isMainWorker();

}  // namespace halvex
