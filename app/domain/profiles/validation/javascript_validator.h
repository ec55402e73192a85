#pragma once
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

namespace halvex {

// The syntax check of profile rules: findings of the linter as readable lines, never a run of the
// rule itself.
class JavaScriptValidator {
public:
  virtual ~JavaScriptValidator() = default;
  // Loads the linter afresh.
  virtual QCoro::Task<void> init() = 0;
  // "Line n ('evidence'): reason" per finding; the rule may use the global script names and the
  // given data point names without declaring them. Throws std::runtime_error when the check itself
  // cannot run.
  virtual std::vector<std::string> getSyntaxErrorMessages(const std::string& rule,
                                                          const std::vector<std::string>& names) = 0;
};

}  // namespace halvex
