#pragma once
#include <memory>
#include <string>

#include "halvex_logging/logger.h"
#include "shared/logging/logger_context.h"

namespace halvex::logging {

// Adds or removes the rule of one appender and logs "Added <label> rule"/"Removed <label> rule".
class AppenderRuleSwitch {
public:
  AppenderRuleSwitch(std::shared_ptr<LoggerContext> context, LoggerPtr logger, LogAppenderName appender, std::string label)
      : context_(std::move(context)), logger_(std::move(logger)), appender_(appender), label_(std::move(label)) {}

  void enable() const {
    context_->addRule(Rule(appender_));
    logger_->debug("Added " + label_ + " rule");
  }
  void disable() const {
    context_->removeRulesByAppender(appender_);
    logger_->debug("Removed " + label_ + " rule");
  }

private:
  std::shared_ptr<LoggerContext> context_;
  LoggerPtr logger_;
  LogAppenderName appender_;
  std::string label_;
};

}  // namespace halvex::logging
