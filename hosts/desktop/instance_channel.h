#pragma once
#include <QLocalServer>
#include <QString>

#include <functional>
#include <memory>

namespace halvex::host {

// How a second start reaches the running program: a local socket in the user's runtime folder,
// beside the single-instance lock. Only the lock holder listens, so a socket file found by the
// holder is a leftover of a crashed run.
class InstanceChannel {
public:
  // "<runtime folder>/halvex/<hash of the instance name>.sock" (short: socket paths are limited).
  static QString socketPath(const std::string& instanceName);

  // The running program's side: `onRaise` runs on the event loop for every request.
  bool listen(const QString& path, std::function<void()> onRaise);
  // The second start's side: asks the running program to show its window. False when nobody
  // took the request within the time (no listener, or one that hangs).
  static bool askToRaise(const QString& path, int timeoutMs = 3000);

private:
  std::unique_ptr<QLocalServer> server_;
};

}  // namespace halvex::host
