#pragma once
#include <exception>
#include <functional>
#include <string>

namespace halvex::error_catching {

// Where the UI layer hands failures it caught while building, laying out or painting: the
// framework's description of the failure, the thrown object (if any) and the stack trace.
// Global error catching installs the real handler; until then they are printed to stderr.
using RenderingErrorHandler =
    std::function<void(const std::string& description, std::exception_ptr error, const std::string& stackTrace)>;

void setRenderingErrorHandler(RenderingErrorHandler handler);
void reportRenderingFailure(const std::string& description, std::exception_ptr error, const std::string& stackTrace);

}  // namespace halvex::error_catching
