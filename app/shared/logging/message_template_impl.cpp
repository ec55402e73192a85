#include "shared/logging/message_template_impl.h"

namespace halvex::logging {
namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(text, pos, hit - pos);
    out += to;
  }
  out.append(text, pos, std::string::npos);
  text = std::move(out);
}

}  // namespace

// Arguments quote outside texts (profile names, device values) that must not forge log entries:
// control characters become escapes, and a line break inside an argument is followed by a tab,
// so the next line can never pass for the start of an entry of its own.
std::string escapeLogArgument(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7F) {
      out += ch;
    } else if (c == '\n') {
      out += "\n\t";
    } else if (c == '\t') {
      out += ch;
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == 0) {
      out += "\\0";
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

MessageTemplateImpl::MessageTemplateImpl(std::string messageTemplate, std::vector<std::string> messageArgs)
    : template_(std::move(messageTemplate)), args_(std::move(messageArgs)) {}

// Same matches as (?<!{{)(?<={)[A-Z][a-z]+(?:[A-Z][a-z]+)*(?=})(?!}}): a name must follow a single
// opening brace and be followed by a single closing one.
std::vector<std::string> MessageTemplateImpl::propertyNames(const std::string& t) {
  std::vector<std::string> names;
  const size_t n = t.size();
  auto at = [&](size_t i) { return i < n ? t[i] : '\0'; };
  for (size_t start = 1; start < n; ++start) {
    if (t[start - 1] != '{' || (start >= 2 && t[start - 2] == '{')) continue;
    size_t end = start;
    while (isUpper(at(end)) && isLower(at(end + 1))) {
      end += 2;
      while (isLower(at(end))) ++end;
    }
    if (end == start || at(end) != '}' || at(end + 1) == '}') continue;
    names.push_back(t.substr(start, end - start));
    start = end;
  }
  return names;
}

const std::vector<MessageProperty>& MessageTemplateImpl::properties() const {
  std::call_once(propertiesOnce_, [this] {
    if (args_.empty()) return;
    auto names = propertyNames(template_);
    for (size_t i = 0; i < names.size() && i < args_.size(); ++i)
      properties_.push_back({std::move(names[i]), args_[i]});
  });
  return properties_;
}

const std::string& MessageTemplateImpl::render() const {
  std::call_once(renderOnce_, [this] {
    std::string text = template_;
    replaceAll(text, "{{", "{");
    replaceAll(text, "}}", "}");
    for (const auto& property : properties())
      replaceAll(text, "{" + property.name + "}", escapeLogArgument(property.value));
    rendered_ = std::move(text);
  });
  return rendered_;
}

}  // namespace halvex::logging
