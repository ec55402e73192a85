// Runs one rule in a process of its own, so that a test can watch it from outside:
// rule_runner <time limit ms> <memory limit bytes> <script>
// Prints the outcome ("value" or the failure), then whether the engine still runs a rule.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "application/javascript/javascript_engine.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  halvex::JavaScriptEngine engine(
      {static_cast<size_t>(std::atoll(argv[2])), std::chrono::milliseconds(std::atoll(argv[1]))});
  const auto evaluation = engine.evaluate(argv[3]);
  std::printf("%s\n", evaluation.succeeded() ? "value" : halvex::describe(*evaluation.failure).c_str());
  const auto after = engine.evaluate("6 * 7");
  std::printf("%s\n", after.succeeded() && after.value == halvex::ScriptValue(int64_t{42}) ? "alive" : "broken");
  return 0;
}
