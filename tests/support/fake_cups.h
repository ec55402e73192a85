#pragma once
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "infrastructure/printer/cups_api.h"
#include "support/pdf_words.h"

namespace halvex::test {

using manufacturing::CupsApi;
using manufacturing::CupsJobState;
using manufacturing::CupsQueue;
using manufacturing::PaperSize;

// A scheduler whose queue and jobs the test sets; each look at a job moves it one step on.
class FakeCups final : public CupsApi {
public:
  std::optional<CupsQueue> queued = CupsQueue{};
  // The states a sent job passes through, one per look; the last one stays.
  std::vector<std::optional<CupsJobState>> jobStates{CupsJobState::processing, CupsJobState::completed};
  // Applied to the queue at that look at the job, as a printer that jams while printing.
  std::map<size_t, CupsQueue> queueAtLook;
  bool refuse = false;
  std::vector<std::string> sentFiles;
  std::vector<int> cancelled;
  size_t looks = 0;
  std::vector<std::string> printerNames{"Line 3"};

  std::vector<std::string> printers() override { return printerNames; }
  std::string defaultPrinter() override { return printerNames.empty() ? "" : printerNames.front(); }
  std::optional<CupsQueue> queue(const std::string& printer) override {
    return printer == "Line 3" ? queued : std::nullopt;
  }
  std::vector<PaperSize> paperSizes(const std::string&) override { return {{"iso_a4_210x297mm", 210, 297}}; }
  int printFile(const std::string&, const std::string& file, const std::string& title, const std::string& media) override {
    EXPECT_EQ(title, "HalvexLabels");
    EXPECT_EQ(media, "A4");
    EXPECT_FALSE(pdfWordsOf(file).empty()) << "the labels are drawn into the file sent";
    sentFiles.push_back(file);
    return refuse ? 0 : 42;
  }
  std::optional<CupsJobState> jobState(const std::string&, int job) override {
    EXPECT_EQ(job, 42);
    if (auto q = queueAtLook.find(looks); q != queueAtLook.end()) queued = q->second;
    return jobStates[std::min(looks++, jobStates.size() - 1)];
  }
  void cancelJob(const std::string&, int job) override { cancelled.push_back(job); }
  std::string lastError() override { return "refused"; }
};

inline CupsQueue queueWith(std::vector<std::string> reasons, CupsQueue::State state = CupsQueue::State::idle,
                    bool accepting = true) {
  return CupsQueue{state, accepting, std::move(reasons)};
}

}  // namespace halvex::test
