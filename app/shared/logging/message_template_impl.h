#pragma once
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "halvex_logging/message_template.h"

namespace halvex::logging {

// An argument as a rendered line shows it: control characters escaped ("\r", "\0", "\x1B"), a
// line break followed by a tab.
std::string escapeLogArgument(std::string_view text);

// A property is a name in single braces made of capitalised words ({Name}, {NumberOfDataPoints});
// doubled braces escape. Properties and the rendered text are worked out once, on first use, and
// may be asked for from any thread.
class MessageTemplateImpl final : public MessageTemplate {
public:
  explicit MessageTemplateImpl(std::string messageTemplate, std::vector<std::string> messageArgs = {});

  const std::string& messageTemplate() const override { return template_; }
  const std::vector<std::string>& messageArgs() const override { return args_; }
  const std::vector<MessageProperty>& properties() const override;
  const std::string& render() const override;

  // The property names of a template in order of appearance (repeats included).
  static std::vector<std::string> propertyNames(const std::string& messageTemplate);

private:
  std::string template_;
  std::vector<std::string> args_;
  mutable std::once_flag propertiesOnce_;
  mutable std::vector<MessageProperty> properties_;
  mutable std::once_flag renderOnce_;
  mutable std::string rendered_;
};

}  // namespace halvex::logging
