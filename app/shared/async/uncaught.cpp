#include "shared/async/uncaught.h"

#include <cstdio>
#include <mutex>

namespace halvex {
namespace {
std::mutex gMutex;
UncaughtErrorHandler gHandler;
}  // namespace

void setUncaughtErrorHandler(UncaughtErrorHandler handler) {
  std::lock_guard lock(gMutex);
  gHandler = std::move(handler);
}

void reportUncaughtError(std::exception_ptr error) {
  UncaughtErrorHandler handler;
  {
    std::lock_guard lock(gMutex);
    handler = gHandler;
  }
  if (handler) {
    handler(error);
    return;
  }
  std::fprintf(stderr, "Uncaught error: %s\n", describeException(error).c_str());
}

std::string describeException(const std::exception_ptr& error) {
  if (!error) return "no error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace halvex
