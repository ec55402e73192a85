/*
 * Runs one upload pass: asks whether the cloud may be used, reads the flags once, awaits the
 * enabled steps one after another through runStep and then closes the database. A failed step does
 * not stop the later ones, it only turns the result false. All the work is done by the callables
 * in parts_.
 */
#include "application/sync_agent/upload_job.h"

#include <exception>

#include "shared/exceptions/halvex_exception.h"

namespace halvex::sync_agent {

// Turns an exception from the step into a logged error and false, so that execute can go on with
// the next step. An unset step counts as sent.
QCoro::Task<bool> UploadJob::runStep(const UploadStep& step, const char* debugLine, const char* errorLine) {
  if (logger_) logger_->debug(debugLine);
  try {
    const bool sent = step ? co_await step() : true;
    co_return sent;
  } catch (...) {
    if (logger_) logger_->error(std::string(errorLine) + describeThrown(std::current_exception()));
  }
  co_return false;
}

QCoro::Task<bool> UploadJob::execute() {
  bool allowed = true;
  if (parts_.cloudAllowed) {
    auto asking = parts_.cloudAllowed();
    allowed = co_await std::move(asking);
  }
  if (!allowed) {
    if (logger_) logger_->info("UploadJob will not execute. Cloud communication is not allowed.");
    co_return true;
  }
  if (logger_) logger_->info("UploadJob has started.");
  // Without a flags callable every flag is off: no step runs, but the database is still closed.
  const Flags flags = parts_.flags ? parts_.flags() : Flags{};
  bool ok = true;
  // Awaited into locals: GCC 12 mishandles an await inside a condition.
  if (flags.reports) {
    const bool sent = co_await runStep(parts_.reports, "Publishing reports.", "Error while executing mid report upload job: ");
    // The step is awaited before the two results are combined, so an earlier failure cannot
    // short-circuit a later upload.
    ok = ok && sent;
  }
  if (flags.deviceData) {
    const bool sent = co_await runStep(parts_.deviceData, "Publishing device data.",
                                       "Error while executing device data upload job: ");
    ok = ok && sent;
  }
  if (flags.logSearch) {
    const bool sent = co_await runStep(parts_.logSearch, "Publishing log search events.",
                                       "Error while executing log search upload job: ");
    ok = ok && sent;
  }
  // The database is shared with the desktop program: it is closed after every run, also a failed one.
  if (parts_.closeDatabase) {
    try {
      parts_.closeDatabase();
    } catch (...) {
      if (logger_) logger_->error("Error while closing the database: " + describeThrown(std::current_exception()));
      // A run that sent everything still answers false when closing fails.
      ok = false;
    }
  }
  co_return ok;
}

}  // namespace halvex::sync_agent
