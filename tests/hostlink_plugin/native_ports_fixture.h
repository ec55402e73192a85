/*
 * Collects what the plug-in posts to ports, so that tests can compare it after running the event
 * loop. One collector keeps plain integers; the other starts the logger on its own port and stops
 * it when destroyed.
 */
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hostlink_plugin/hostlink_exports.h"
#include "shared/async/native_ports.h"

namespace halvex::test {

// Everything posted to one port, and the log records forwarded to another.
struct Received {
  ReceivePort port;
  std::vector<int64_t> values;
  Received() {
    // The handler holds this, so the object must stay where it was built. Messages of another type
    // are dropped.
    port.listen([this](Message m) {
      if (auto* v = std::any_cast<int64_t>(&m)) values.push_back(*v);
    });
  }
  uint64_t id() const { return static_cast<uint64_t>(NativePorts::nativePort(port)); }
};

struct LogRecords {
  ReceivePort port;
  std::vector<std::pair<int, std::string>> lines;
  std::vector<std::string> categories;
  LogRecords() {
    port.listen([this](Message m) {
      auto* list = std::any_cast<NativeUint64List>(&m);
      ASSERT_NE(list, nullptr);
      // The list's first element is the address of a record; its texts are copied into strings
      // owned here.
      auto* record = reinterpret_cast<HostlinkLogRecord*>(static_cast<uintptr_t>(list->values().at(0)));
      lines.emplace_back(record->level, record->message);
      categories.emplace_back(record->category);
    });
    // Listening starts first, so that no record reaches a port without a handler.
    LoggerStart(NativePorts::nativePort(port));
  }
  ~LogRecords() { LoggerStop(); }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (auto& line : lines) out.push_back(line.second);
    return out;
  }
  void clear() {
    lines.clear();
    categories.clear();
  }
  bool has(const std::string& text) const {
    for (auto& [level, line] : lines)
      if (line == text) return true;
    return false;
  }
};

}  // namespace halvex::test
