#pragma once
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "application/javascript/javascript_context.h"
#include "application/javascript/javascript_engine.h"
#include "shared/results/result.h"
#include "halvex_logging/logger.h"
#include "shared/ioc/service_provider.h"

namespace halvex {

// Runs one profile rule in a context of injected variables.
class IJavaScriptExecutor {
public:
  virtual ~IJavaScriptExecutor() = default;
  // The rule's return value; none when it returns null or nothing.
  virtual PotentialResult<ScriptValue> execute(const JavascriptFunction& function, const JavascriptContext& context) = 0;
  // The device-property variables with their values after the run: a rule reports the data points
  // to set by assigning to their variables.
  virtual PotentialResult<JavascriptVariableSet> executeWithSideEffects(const JavascriptFunction& function,
                                                                        const JavascriptContext& context) = 0;
};

// Runs rules on an engine of its own; variables assigned by one run stay until the next injection.
class JavaScriptExecutor final : public IJavaScriptExecutor {
public:
  explicit JavaScriptExecutor(JavaScriptLimits limits = {}, logging::LoggerPtr logger = nullptr);

  PotentialResult<ScriptValue> execute(const JavascriptFunction& function, const JavascriptContext& context) override;
  PotentialResult<JavascriptVariableSet> executeWithSideEffects(const JavascriptFunction& function,
                                                                const JavascriptContext& context) override;

  // The text that runs: the rule's code wrapped in a function that is called at once. The
  // variables are set as globals before, as values; lists and maps throw ArgumentError.
  static std::string wrap(const JavascriptFunction& function);

private:
  std::optional<ScriptEvaluation> run(const JavascriptFunction& function, const JavascriptContext& context);
  void logFailure(const std::string& headline, const JavascriptFunction& function, const JavascriptContext& context,
                  const ScriptFailure& failure) const;

  JavaScriptEngine engine_;
  logging::LoggerPtr logger_;
};

// Skips the engine when the same rule text runs again with an equal context. Results that are none,
// and failures, are not kept.
class CachedJavaScriptExecutor final : public IJavaScriptExecutor {
public:
  explicit CachedJavaScriptExecutor(std::unique_ptr<JavaScriptExecutor> executor) : executor_(std::move(executor)) {}

  PotentialResult<ScriptValue> execute(const JavascriptFunction& function, const JavascriptContext& context) override;
  PotentialResult<JavascriptVariableSet> executeWithSideEffects(const JavascriptFunction& function,
                                                                const JavascriptContext& context) override;

private:
  struct Entry {
    JavascriptContext context;
    std::variant<ScriptValue, JavascriptVariableSet> result;
  };
  const Entry* lookup(const JavascriptFunction& function, const JavascriptContext& context) const;

  std::unique_ptr<JavaScriptExecutor> executor_;
  std::map<std::string, Entry> cache_;  // by rule text
};

// Registers IJavaScriptExecutor as transient: every request gets its own engine and empty cache.
void addJavaScriptExecutor(ioc::ServiceCollection& services, JavaScriptLimits limits = {});

}  // namespace halvex
