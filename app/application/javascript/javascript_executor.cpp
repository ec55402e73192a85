/*
 * Runs a rule's text against variables set beforehand as engine globals, and logs engine failures
 * before turning them into error results. Both methods of the plain executor go through run(),
 * which checks the variables, injects them and evaluates the wrapped text. One then hands back the
 * return value, while the other reads the device-property globals back from the same engine. The
 * caching executor stands in front and answers from its map when rule text and context both match.
 * Its two kinds of result share one slot per rule text.
 */
#include "application/javascript/javascript_executor.h"

#include <algorithm>
#include <cctype>

#include "shared/exceptions/state_error.h"
#include "shared/logging/logger_factory_instance.h"

namespace halvex {
namespace {

// Lists and maps are not injected: rules see data points as plain values.
void checkInjectable(const JavascriptVariable& variable, const logging::Logger& logger) {
  // The outer value is the ScriptValue, the inner one its variant.
  const auto& v = variable.value.value;
  if (!std::holds_alternative<ScriptValue::List>(v) && !std::holds_alternative<ScriptValue::Map>(v)) return;
  const std::string type = std::holds_alternative<ScriptValue::List>(v) ? "List" : "Map";
  const std::string message =
      "Unsupported value type class " + type + " with value " + toString(variable.value) + " of variable " + variable.name;
  logger.warning("Unsupported value type class {Type} of variable {Name}", {type, variable.name});
  throw ArgumentError(message);
}

// Rules reach their variables by name, so a name must be a plain script identifier.
bool isIdentifier(const std::string& name) {
  // Must come first, since front() on an empty string is undefined. For example "a1" and "$x"
  // pass, while "1a" and "a-b" do not.
  if (name.empty()) return false;
  // The cast matters because isalpha is undefined for a negative char, which bytes above 127 can
  // be.
  const auto start = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
  if (!start(name.front())) return false;
  return std::all_of(name.begin() + 1, name.end(),
                     [&](char c) { return start(c) || std::isdigit(static_cast<unsigned char>(c)); });
}

std::string namesOf(const JavascriptVariableSet& variables) {
  std::string out;
  // The separator is chosen before the name is appended, so a and b give "{a, b}" and an empty set
  // gives "{}".
  for (const auto& v : variables) out += (out.empty() ? "" : ", ") + v.name;
  return "{" + out + "}";
}

}  // namespace

JavaScriptExecutor::JavaScriptExecutor(JavaScriptLimits limits, logging::LoggerPtr logger)
    : engine_(limits), logger_(logger ? std::move(logger) : logging::LoggerFactoryInstance::getLogger<JavaScriptExecutor>()) {}

// The function body makes a return statement legal and keeps variables the rule declares with var
// local. Assignments to injected names still reach the globals. "return 1;" becomes "(function (){
// return 1; })();".
std::string JavaScriptExecutor::wrap(const JavascriptFunction& function) { return "(function (){ " + function.code + " })();"; }

// The log names the rule and its variables but never their values: they carry user identity and
// device secrets, and error lines reach the cloud log search.
void JavaScriptExecutor::logFailure(const std::string& headline, const JavascriptFunction& function,
                                    const JavascriptContext& context, const ScriptFailure& failure) const {
  logger_->error(headline + "{Function}\nVariables: {Variables}\nReason: {Reason}",
                 {function.code, namesOf(context.variableDefinitions()), describe(failure)});
}

// An empty result means the failure is already logged, so callers just turn it into their own
// error result. A list or map does not come back that way: checkInjectable throws through run() to
// the caller.
std::optional<ScriptEvaluation> JavaScriptExecutor::run(const JavascriptFunction& function, const JavascriptContext& context) {
  // The values reach the engine as values, never as script text.
  std::vector<std::pair<std::string, ScriptValue>> globals;
  for (const auto& variable : context.variableDefinitions()) {
    // The whole set is checked before setGlobals is called, so a bad third variable keeps the
    // first two out of the engine as well.
    checkInjectable(variable, *logger_);
    if (!isIdentifier(variable.name)) {
      logFailure("Failed to execute JavaScript function.\n", function, context,
                 ScriptFailure{ScriptFailure::Kind::scriptError, "invalid variable name"});
      return std::nullopt;
    }
    globals.emplace_back(variable.name, variable.value);
  }
  if (auto injected = engine_.setGlobals(globals); !injected.succeeded()) {
    logFailure("Failed to execute JavaScript function.\n", function, context, *injected.failure);
    return std::nullopt;
  }
  auto evaluation = engine_.evaluate(wrap(function));
  if (!evaluation.succeeded()) {
    logFailure("Failed to execute JavaScript function.\n", function, context, *evaluation.failure);
    return std::nullopt;
  }
  return evaluation;
}

PotentialResult<ScriptValue> JavaScriptExecutor::execute(const JavascriptFunction& function, const JavascriptContext& context) {
  auto evaluation = run(function, context);
  if (!evaluation) return PotentialResult<ScriptValue>::error();
  std::optional<ScriptValue> value;
  // A rule that returns nothing is still a success, with an empty optional inside. Callers can
  // thus tell "no value" from an error.
  if (!evaluation->value->isNone()) value.emplace(std::move(*evaluation->value));
  return PotentialResult<ScriptValue>::success(std::move(value));
}

PotentialResult<JavascriptVariableSet> JavaScriptExecutor::executeWithSideEffects(const JavascriptFunction& function,
                                                                                  const JavascriptContext& context) {
  // The return value is dropped here; what counts is the state the run leaves in the engine's
  // globals.
  if (!run(function, context)) return PotentialResult<JavascriptVariableSet>::error();
  JavascriptVariableSet after;
  // The context is const and keeps the values from before the run, so the new ones have to be read
  // from the engine, and before another run changes them. Other variables of the context are not
  // reported, even if the rule assigned to them.
  for (const auto& variable : context.devicePropertyVariables()) {
    auto read = engine_.global(variable.name);
    // One unreadable variable fails the whole call, and the values already collected are discarded
    // rather than returned as a partial set.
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
  // The context is not part of the key but is compared afterwards. Successful runs of one rule
  // with contexts A, B, A therefore miss three times, as each run replaces the entry before it.
  auto it = cache_.find(function.code);
  if (it == cache_.end() || !(it->second.context == context)) return nullptr;
  // The pointer leads into the map, so use it before the entry is replaced.
  return &it->second;
}

PotentialResult<ScriptValue> CachedJavaScriptExecutor::execute(const JavascriptFunction& function, const JavascriptContext& context) {
  // The entry may hold a variable set left by executeWithSideEffects. get_if then yields null and
  // the rule runs normally.
  if (const auto* entry = lookup(function, context)) {
    // A none result counts as absent, so such rules run every time.
    if (const auto* value = std::get_if<ScriptValue>(&entry->result); value && !value->isNone())
      return PotentialResult<ScriptValue>::success(*value);
  }
  auto result = executor_->execute(function, context);
  // An absent value is stored as a none ScriptValue, which the check above does not accept as a
  // hit. After a failure the map is left as it was, including an entry for another context.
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
  // The dereference relies on the inner executor putting a set into each success, even if that set
  // is empty.
  if (result.isSuccess()) cache_.insert_or_assign(function.code, Entry{context, *result.value()});
  return result;
}

void addJavaScriptExecutor(ioc::ServiceCollection& services, JavaScriptLimits limits) {
  // The limits are captured by copy because the factory runs after this function has returned.
  services.addTransientFactory<IJavaScriptExecutor>([limits] {
    return std::make_shared<CachedJavaScriptExecutor>(std::make_unique<JavaScriptExecutor>(limits));
  });
}

}  // namespace halvex
