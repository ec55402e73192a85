#pragma once
#include <map>
#include <memory>
#include <string>

#include "shared/logging/appenders/log_appender.h"

namespace halvex::logging {

// Appender factories by name and the instances made from them, on first use.
class AppenderLocator {
public:
  // A locator with the built-in "Console" factory.
  static AppenderLocator withConsole();

  // Creates the instance on first use; none when no factory has that name.
  std::shared_ptr<LogAppender> get(const std::string& name);
  bool hasFactory(const std::string& name) const { return factories_.count(name) > 0; }
  // Replaces an earlier factory of that name; an instance already made stays in use.
  void registerAppenderFactory(const std::string& name, std::shared_ptr<const AppenderFactory> factory);
  // The same factories and no instances: what a new dispatcher takes to another worker.
  AppenderLocator freshCopy() const;

private:
  std::map<std::string, std::shared_ptr<const AppenderFactory>> factories_;
  std::map<std::string, std::shared_ptr<LogAppender>> instances_;
};

}  // namespace halvex::logging
