#pragma once
#include <string>
#include <vector>

namespace halvex::logging {

// One named argument of a message template: {Name} paired with its text.
struct MessageProperty {
  std::string name;
  std::string value;
  bool operator==(const MessageProperty&) const = default;
};

// A message with {Name} placeholders and the argument texts that fill them in order.
class MessageTemplate {
public:
  virtual ~MessageTemplate() = default;
  virtual const std::string& messageTemplate() const = 0;
  virtual const std::vector<std::string>& messageArgs() const = 0;
  virtual const std::vector<MessageProperty>& properties() const = 0;
  virtual const std::string& render() const = 0;
};

}  // namespace halvex::logging
