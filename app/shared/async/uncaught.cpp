/*
 * Passes errors that nobody awaits to the installed handler, or prints them as text to stderr
 * while none is set.
 */
#include "shared/async/uncaught.h"

#include <cstdio>

#include "shared/async/handler_slot.h"

namespace halvex {
namespace {
HandlerSlot<UncaughtErrorHandler> gHandler;
}  // namespace

void setUncaughtErrorHandler(UncaughtErrorHandler handler) { gHandler.set(std::move(handler)); }

void reportUncaughtError(std::exception_ptr error) {
  if (auto handler = gHandler.get()) {
    handler(error);
    return;
  }
  std::fprintf(stderr, "Uncaught error: %s\n", describeException(error).c_str());
}

std::string describeException(const std::exception_ptr& error) {
  // Must come first: rethrowing a null exception_ptr is undefined, and rethrowing is how the text
  // below is obtained.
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
