#pragma once
#include <string>
#include <vector>

#include "shared/base/url_launcher.h"

namespace halvex::test {

// Keeps the addresses handed to the desktop; `opens` false: no program opened them; `opener`
// false: this desktop has nothing to open addresses and files with.
class RecordingUrlLauncher final : public UrlLauncher {
public:
  QCoro::Task<bool> launch(std::string url) override {
    urls.push_back(std::move(url));
    co_return opens;
  }
  bool hasOpener() const override { return opener; }
  std::vector<std::string> urls;
  bool opens = true;
  bool opener = true;
};

}  // namespace halvex::test
