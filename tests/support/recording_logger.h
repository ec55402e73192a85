/*
 * Captures log calls in memory. log() fills the template with its arguments at once and stores the
 * finished text with its level, so tests compare whole sentences. The readers work on that one
 * list in the order of the calls, until clear() empties it.
 */
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "halvex_logging/logger.h"
#include "shared/logging/message_template_impl.h"

namespace halvex::test {

// A logger that keeps its lines, rendered as the real log renders them, for asserting exact texts.
class RecordingLogger final : public logging::Logger {
public:
  struct Line {
    logging::LogLevel level;
    std::string text;
  };

  explicit RecordingLogger(std::string name = "test") : name_(std::move(name)) {}
  const std::string& name() const override { return name_; }
  // The catch context is not kept; assertions see the level and the text.
  void log(logging::LogLevel level, const std::string& messageTemplate, std::vector<std::string> args,
           std::optional<logging::CatchContext>) const override {
    const std::string text = logging::MessageTemplateImpl(messageTemplate, std::move(args)).render();
    lines_.push_back({level, text});
  }

  // Refers to the live list: later log() calls appear in it and can invalidate iterators, whereas
  // texts() returns a copy.
  const std::vector<Line>& lines() const { return lines_; }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (auto& l : lines_) out.push_back(l.text);
    return out;
  }
  std::vector<std::string> texts(logging::LogLevel level) const {
    std::vector<std::string> out;
    for (auto& l : lines_)
      if (l.level == level) out.push_back(l.text);
    return out;
  }
  // Every line joined, for "never mentions" checks.
  std::string all() const {
    std::string out;
    for (auto& l : lines_) out += l.text + "\n";
    return out;
  }
  void clear() { lines_.clear(); }

private:
  std::string name_;
  // Mutable because log() is const and still has to append.
  mutable std::vector<Line> lines_;
};

}  // namespace halvex::test
