/*
 * Builds an appender the first time its name is asked for and returns the same instance from then
 * on. Factories and instances sit in separate maps, so freshCopy can pass on the factories without
 * the instances.
 */
#include "shared/logging/appenders/appender_locator.h"

#include "shared/logging/appenders/console_appender.h"
#include "shared/logging/logger_configuration.h"

namespace halvex::logging {

AppenderLocator AppenderLocator::withConsole() {
  AppenderLocator locator;
  locator.registerAppenderFactory(appenderNameText(LogAppenderName::console),
                                  std::make_shared<ConsoleAppenderFactory>());
  return locator;
}

std::shared_ptr<LogAppender> AppenderLocator::get(const std::string& name) {
  if (auto it = instances_.find(name); it != instances_.end()) return it->second;
  auto factory = factories_.find(name);
  // A miss is not remembered, so a factory registered later under this name is still found.
  if (factory == factories_.end()) return nullptr;
  auto appender = factory->second->create();
  instances_.emplace(name, appender);
  return appender;
}

void AppenderLocator::registerAppenderFactory(const std::string& name, std::shared_ptr<const AppenderFactory> factory) {
  factories_[name] = std::move(factory);
}

AppenderLocator AppenderLocator::freshCopy() const {
  AppenderLocator copy;
  // Copies pointers, so both locators use the same factory objects.
  copy.factories_ = factories_;
  return copy;
}

}  // namespace halvex::logging
