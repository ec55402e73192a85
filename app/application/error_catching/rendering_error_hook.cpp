/*
 * Passes rendering failures to the one installed handler, or prints them to stderr while none is
 * installed.
 */
#include "application/error_catching/rendering_error_hook.h"

#include <cstdio>

#include "shared/async/handler_slot.h"
#include "shared/async/uncaught.h"

namespace halvex::error_catching {
namespace {
HandlerSlot<RenderingErrorHandler> gHandler;
}  // namespace

void setRenderingErrorHandler(RenderingErrorHandler handler) { gHandler.set(std::move(handler)); }

void reportRenderingFailure(const std::string& description, std::exception_ptr error, const std::string& stackTrace) {
  // The slot is read once, so the handler that was tested is the one that is called.
  if (auto handler = gHandler.get()) {
    handler(description, error, stackTrace);
    return;
  }
  // The error may be null, as it is for Qt's own messages; then the description stands alone.
  std::fprintf(stderr, "Rendering failed: %s %s\n", description.c_str(),
               error ? describeException(error).c_str() : "");
}

}  // namespace halvex::error_catching
