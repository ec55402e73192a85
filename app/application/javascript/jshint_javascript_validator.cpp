/*
 * Checks rule text with JSHint and turns its findings into readable messages. init() has to
 * complete first: it loads the checker's script into a fresh engine that later checks reuse. A
 * check passes lines, options and known names to the JSHINT function, then reads the findings from
 * the JSHINT.errors property, so the read must directly follow its call.
 */
#include "application/javascript/jshint_javascript_validator.h"

#include <stdexcept>

#include "application/javascript/javascript_context.h"
#include "shared/exceptions/state_error.h"

namespace halvex {
namespace {

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  // Blank text has no first character to keep, and substr would throw on npos.
  if (first == std::string::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  // For "  ab " first is 2 and last is 3, which gives a length of 2.
  return text.substr(first, last - first + 1);
}

std::string textOf(const ScriptValue::Map& record, const std::string& key) {
  const auto it = record.find(key);
  // Keeps the message complete when a field is missing from the record.
  if (it == record.end()) return "undefined";
  if (const auto* i = std::get_if<int64_t>(&it->second.value)) return std::to_string(*i);
  return toString(it->second);
}

}  // namespace

QCoro::Task<void> JsHintJavaScriptValidator::init() {
  const std::string script = co_await jshintSource_();
  auto runtime = std::make_unique<JavaScriptEngine>(kLimits);
  const auto loaded = runtime->evaluate(script);
  if (!loaded.succeeded()) throw std::runtime_error("Error " + describe(*loaded.failure) + "\nFailed to load the syntax checker");
  // Stored only once the script has loaded, so a failed first init leaves the checker refusing
  // calls with StateError.
  runtime_ = std::move(runtime);
}

std::vector<std::string> JsHintJavaScriptValidator::getSyntaxErrorMessages(const std::string& rule,
                                                                           const std::vector<std::string>& names) {
  if (!runtime_) throw StateError("JavaScriptValidator used before init");
  ScriptValue::List lines;
  size_t start = 0;
  while (true) {
    const auto end = rule.find('\n', start);
    // Each source line becomes one element, blank ones included, which keeps the reported line
    // numbers true to the rule. "a\n" gives "a" and "", and trimming also drops the carriage
    // return of Windows line ends.
    lines.emplace_back(trimmed(rule.substr(start, end == std::string::npos ? std::string::npos : end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  ScriptValue::Map predefined;
  // With "undef" on, JSHint would report these names as undeclared. The value true marks them as
  // writable, since rules report results by assigning to them.
  for (const auto& name : halvexJsVariableNames()) predefined[name] = ScriptValue(true);
  for (const auto& name : names) predefined[name] = ScriptValue(true);
  const ScriptValue::Map options = {{"undef", true}, {"unused", true}, {"asi", true}, {"moz", true}};

  const auto failed = [&](const ScriptFailure& failure) {
    return std::runtime_error("Error " + describe(failure) + "\nFailed to validate syntax of the following code:\n\"" +
                              trimmed(rule) + "\"");
  };
  const auto linted = runtime_->call("JSHINT", {ScriptValue(std::move(lines)), ScriptValue(options), ScriptValue(predefined)});
  // Success means that the checker ran, not that the rule passed.
  if (!linted.succeeded()) throw failed(*linted.failure);
  const auto errors = runtime_->evaluate("JSHINT.errors");
  if (!errors.succeeded()) throw failed(*errors.failure);
  std::vector<std::string> messages;
  if (const auto* list = std::get_if<ScriptValue::List>(&errors.value->value)) {
    for (const auto& item : *list) {
      const auto* record = std::get_if<ScriptValue::Map>(&item.value);
      if (!record) continue;  // JSHint ends its list with null when it gives up
      messages.push_back("Line " + textOf(*record, "line") + " ('" + textOf(*record, "evidence") + "'): " +
                         textOf(*record, "reason"));
    }
  }
  return messages;
}

}  // namespace halvex
