/*
 * Turns the calling thread's stack into numbered text lines, looking at no more than 64 frames;
 * skipped frames are left out and numbering restarts at #0.
 */
#include "shared/base/stack_trace.h"

#include <cstdlib>
#include <execinfo.h>

namespace halvex {

std::string currentStackTrace(int skipFrames) {
  void* frames[64];
  const int count = backtrace(frames, 64);
  char** symbols = backtrace_symbols(frames, count);
  if (symbols == nullptr) return {};
  std::string text;
  for (int i = skipFrames; i < count; ++i) {
    text += "#" + std::to_string(i - skipFrames) + " " + symbols[i] + "\n";
  }
  // backtrace_symbols allocates the pointers and their strings as one block, so this single free
  // releases them all.
  std::free(symbols);
  return text;
}

}  // namespace halvex
