#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "application/javascript/script_value.h"

namespace halvex {

// Bounds of one script evaluation, so that a runaway rule of an external profile can neither hang
// nor exhaust the program.
struct JavaScriptLimits {
  size_t memoryLimitBytes = 32 * 1024 * 1024;
  std::chrono::milliseconds timeLimit{1000};
};

// Why an evaluation failed. `errorName` is the class of the thrown error ("ReferenceError"), never
// its message: messages may quote the injected values.
struct ScriptFailure {
  enum class Kind { scriptError, timeLimitExceeded, memoryLimitExceeded };
  Kind kind = Kind::scriptError;
  std::string errorName;
};
std::string describe(const ScriptFailure& failure);

struct ScriptEvaluation {
  std::optional<ScriptValue> value;  // set on success
  std::optional<ScriptFailure> failure;
  bool succeeded() const { return !failure.has_value(); }
};

// One QuickJS runtime and context, without network or OS extensions. Globals assigned by a script
// stay for the next one.
class JavaScriptEngine {
public:
  explicit JavaScriptEngine(JavaScriptLimits limits = {});
  ~JavaScriptEngine();
  JavaScriptEngine(const JavaScriptEngine&) = delete;
  JavaScriptEngine& operator=(const JavaScriptEngine&) = delete;

  ScriptEvaluation evaluate(const std::string& script);
  // Calls a global function with the arguments as values: nothing of them becomes script text.
  ScriptEvaluation call(const std::string& functionName, const std::vector<ScriptValue>& arguments);
  // Sets global variables to the values as values, and reads one back; names are property names,
  // never script text.
  ScriptEvaluation setGlobals(const std::vector<std::pair<std::string, ScriptValue>>& globals);
  ScriptEvaluation global(const std::string& name);
  const JavaScriptLimits& limits() const { return limits_; }

private:
  struct State;
  struct Body;  // what runs under the limits
  ScriptEvaluation run(const Body& body);
  JavaScriptLimits limits_;
  std::unique_ptr<State> state_;
};

}  // namespace halvex
