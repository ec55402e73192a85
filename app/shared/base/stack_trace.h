#pragma once
#include <string>

namespace halvex {

// The calling thread's stack as text, one frame per line; for error reports, where C++ exceptions
// carry no trace of their own.
std::string currentStackTrace(int skipFrames = 1);

}  // namespace halvex
