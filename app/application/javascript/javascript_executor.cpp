#include "application/javascript/javascript_executor.h"

#include <nlohmann/json.hpp>

#include "shared/exceptions/state_error.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

std::string literalOf(const JavascriptVariable& variable, const logging::Logger& logger) {
  const auto& v = variable.value.value;
  if (std::holds_alternative<std::monostate>(v)) return "null";
  if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
  if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&v)) return formatReal(*d);
  if (auto* s = std::get_if<std::string>(&v)) {
    // A JSON string literal is a valid script string; invalid UTF-8 is replaced, not refused.
    return nlohmann::json(*s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  const std::string type = std::holds_alternative<ScriptValue::List>(v) ? "List" : "Map";
  const std::string message =
      "Unsupported value type class " + type + " with value " + toString(variable.value) + " of variable " + variable.name;
  logger.warning("Unsupported value type class {Type} of variable {Name}", {type, variable.name});
  throw ArgumentError(message);
}

std::string namesOf(const JavascriptVariableSet& variables) {
  std::string out;
  for (const auto& v : variables) out += (out.empty() ? "" : ", ") + v.name;
  return "{" + out + "}";
}

}  // namespace

JavaScriptExecutor::JavaScriptExecutor(JavaScriptLimits limits, logging::LoggerPtr logger)
    : engine_(limits), logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<JavaScriptExecutor>()) {}

std::string JavaScriptExecutor::wrap(const JavascriptFunction& function, const JavascriptContext& context) const {
  std::string text;
  for (const auto& variable : context.variableDefinitions()) text += variable.name + " = " + literalOf(variable, *logger_) + ";\n";
  text += function.code;
  return "(function (){ " + text + " })();";
}

// The log names the rule and its variables but never their values: they carry user identity and
// device secrets, and error lines reach the cloud log search.
void JavaScriptExecutor::logFailure(const std::string& headline, const JavascriptFunction& function,
                                    const JavascriptContext& context, const ScriptFailure& failure) const {
  logger_->error(headline + "{Function}\nVariables: {Variables}\nReason: {Reason}",
                 {function.code, namesOf(context.variableDefinitions()), describe(failure)});
}

std::optional<ScriptEvaluation> JavaScriptExecutor::run(const JavascriptFunction& function, const JavascriptContext& context) {
  auto evaluation = engine_.evaluate(wrap(function, context));
  if (!evaluation.succeeded()) {
    logFailure("Failed to execute JavaScript function.\n", function, context, *evaluation.failure);
    return std::nullopt;
  }
  return evaluation;
}

PotentialResult<ScriptValue> JavaScriptExecutor::execute(const JavascriptFunction& function, const JavascriptContext& context) {
  auto evaluation = run(function, context);
  if (!evaluation) return PotentialResult<ScriptValue>::error();
  if (evaluation->value->isNone()) return PotentialResult<ScriptValue>::success(std::nullopt);
  return PotentialResult<ScriptValue>::success(std::move(*evaluation->value));
}

PotentialResult<JavascriptVariableSet> JavaScriptExecutor::executeWithSideEffects(const JavascriptFunction& function,
                                                                                  const JavascriptContext& context) {
  if (!run(function, context)) return PotentialResult<JavascriptVariableSet>::error();
  JavascriptVariableSet after;
  for (const auto& variable : context.devicePropertyVariables()) {
    auto read = engine_.evaluate(variable.name);
    if (!read.succeeded()) {
      logFailure("Failed evaluate variable " + variable.name + " after executing this function:\n", function, context,
                 *read.failure);
      return PotentialResult<JavascriptVariableSet>::error();
    }
    after.add({variable.name, std::move(*read.value)});
  }
  return PotentialResult<JavascriptVariableSet>::success(std::move(after));
}

const CachedJavaScriptExecutor::Entry* CachedJavaScriptExecutor::lookup(const JavascriptFunction& function,
                                                                        const JavascriptContext& context) const {
  auto it = cache_.find(function.code);
  if (it == cache_.end() || !(it->second.context == context)) return nullptr;
  return &it->second;
}

PotentialResult<ScriptValue> CachedJavaScriptExecutor::execute(const JavascriptFunction& function, const JavascriptContext& context) {
  if (const auto* entry = lookup(function, context)) {
    // A none result counts as absent, so such rules run every time.
    if (const auto* value = std::get_if<ScriptValue>(&entry->result); value && !value->isNone())
      return PotentialResult<ScriptValue>::success(*value);
  }
  auto result = executor_->execute(function, context);
  if (result.isSuccess()) cache_.insert_or_assign(function.code, Entry{context, result.value().value_or(ScriptValue{})});
  return result;
}

PotentialResult<JavascriptVariableSet> CachedJavaScriptExecutor::executeWithSideEffects(const JavascriptFunction& function,
                                                                                        const JavascriptContext& context) {
  if (const auto* entry = lookup(function, context)) {
    if (const auto* set = std::get_if<JavascriptVariableSet>(&entry->result))
      return PotentialResult<JavascriptVariableSet>::success(*set);
  }
  auto result = executor_->executeWithSideEffects(function, context);
  if (result.isSuccess()) cache_.insert_or_assign(function.code, Entry{context, *result.value()});
  return result;
}

void addJavaScriptExecutor(ioc::ServiceCollection& services, JavaScriptLimits limits) {
  services.addTransientFactory<IJavaScriptExecutor>([limits] {
    return std::make_shared<CachedJavaScriptExecutor>(std::make_unique<JavaScriptExecutor>(limits));
  });
}

}  // namespace halvex
