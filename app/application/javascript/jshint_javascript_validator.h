#pragma once
#include <functional>
#include <memory>

#include "application/javascript/javascript_engine.h"
#include "domain/profiles/validation/javascript_validator.h"

namespace halvex {

namespace ioc {
class ServiceCollection;
}

// JSHint in a QuickJS runtime of its own. The rule's lines and the predefined names reach JSHint
// as values, so no profile text ever becomes part of a script.
class JsHintJavaScriptValidator final : public JavaScriptValidator {
public:
  using ScriptSource = std::function<QCoro::Task<std::string>()>;
  // Linting a long rule takes far longer than running one: bounds of its own.
  static constexpr JavaScriptLimits kLimits{128 * 1024 * 1024, std::chrono::milliseconds(30000)};

  explicit JsHintJavaScriptValidator(ScriptSource jshintSource) : jshintSource_(std::move(jshintSource)) {}

  QCoro::Task<void> init() override;
  std::vector<std::string> getSyntaxErrorMessages(const std::string& rule, const std::vector<std::string>& names) override;

private:
  ScriptSource jshintSource_;
  std::unique_ptr<JavaScriptEngine> runtime_;
};

}  // namespace halvex
