#include "application/error_catching/rendering_error_hook.h"

#include <cstdio>
#include <mutex>

#include "shared/async/uncaught.h"

namespace halvex::error_catching {
namespace {
std::mutex gMutex;
RenderingErrorHandler gHandler;
}  // namespace

void setRenderingErrorHandler(RenderingErrorHandler handler) {
  std::lock_guard lock(gMutex);
  gHandler = std::move(handler);
}

void reportRenderingFailure(const std::string& description, std::exception_ptr error, const std::string& stackTrace) {
  RenderingErrorHandler handler;
  {
    std::lock_guard lock(gMutex);
    handler = gHandler;
  }
  if (handler) {
    handler(description, error, stackTrace);
    return;
  }
  std::fprintf(stderr, "Rendering failed: %s %s\n", description.c_str(),
               error ? describeException(error).c_str() : "");
}

}  // namespace halvex::error_catching
