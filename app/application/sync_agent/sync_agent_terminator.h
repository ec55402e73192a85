#pragma once
#include <QCoro/QCoroTask>

namespace halvex {

// Stops the background agent and its scheduled task, so that no other process holds the
// program's files (the database before it is deleted, say).
class SyncAgentTerminator {
public:
  virtual ~SyncAgentTerminator() = default;
  virtual QCoro::Task<void> terminate() = 0;
};

}  // namespace halvex
