/*
 * Talks to the CUPS scheduler through libcups and reduces what it reports to the program's own
 * printer status. LibCupsApi keeps nothing between calls: each method copies what it needs out of
 * the libcups structures and frees them before it returns. The functions at the end need no
 * scheduler: one folds a queue's state and reasons into bits, the other picks a single status from
 * them.
 */
#include "infrastructure/printer/cups_api.h"

#include <cups/cups.h>

#include <map>

namespace halvex::manufacturing {

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  // The size test comes first, as the subtraction would wrap around for a text shorter than the
  // ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class LibCupsApi final : public CupsApi {
public:
  std::vector<std::string> printers() override {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<std::string> names;
    // An instance is a saved set of options for a queue, not a queue of its own; skipping
    // instances lists each queue once.
    for (int i = 0; i < count; ++i)
      if (!dests[i].instance) names.emplace_back(dests[i].name);
    cupsFreeDests(count, dests);
    return names;
  }

  std::string defaultPrinter() override {
    // A null name asks for the default destination.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    std::string name = dest && dest->name ? dest->name : "";
    if (dest) cupsFreeDests(1, dest);
    return name;
  }

  std::optional<CupsQueue> queue(const std::string& printer) override {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr);
    if (!dest) return std::nullopt;
    CupsQueue queue;
    // A missing option reads as "", which the tests below take as the harmless case.
    const auto option = [dest](const char* name) {
      const char* value = cupsGetOption(name, dest->num_options, dest->options);
      return value ? std::string(value) : std::string();
    };
    const std::string state = option("printer-state");
    // 4 and 5 are the numbers in CupsQueue::State; any other text, a missing one included, leaves
    // the queue idle.
    if (state == "4") queue.state = CupsQueue::State::processing;
    else if (state == "5") queue.state = CupsQueue::State::stopped;
    // Nothing but an explicit "false" closes the queue.
    queue.acceptingJobs = option("printer-is-accepting-jobs") != "false";
    const std::string reasons = option("printer-state-reasons");
    size_t start = 0;
    // Splits at commas. For "media-jam,door-open" the first round finds the comma at 9, takes
    // "media-jam" and goes on from 10; the second finds none, takes the rest and stops. Empty
    // pieces are dropped.
    while (start <= reasons.size() && !reasons.empty()) {
      const size_t comma = reasons.find(',', start);
      std::string reason = reasons.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (!reason.empty()) queue.reasons.push_back(std::move(reason));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    cupsFreeDests(1, dest);
    return queue;
  }

  std::vector<PaperSize> paperSizes(const std::string& printer) override {
    std::vector<PaperSize> sizes;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr);
    if (!dest) return sizes;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
      const int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, 0);
      for (int i = 0; i < count; ++i) {
        cups_size_t size{};
        // CUPS gives sizes in hundredths of a millimetre, so a width of 21000 becomes 210.0. A
        // size that cannot be read is left out.
        if (cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, 0, &size))
          sizes.push_back(PaperSize{size.media, size.width / 100.0, size.length / 100.0});
      }
      cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return sizes;
  }

  int printFile(const std::string& printer, const std::string& file, const std::string& title,
                const std::string& media) override {
    cups_option_t* options = nullptr;
    // Begins a new list; count and options belong together and are both needed to free it.
    int count = cupsAddOption("media", media.c_str(), 0, &options);
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.c_str(), file.c_str(), title.c_str(), count, options);
    cupsFreeOptions(count, options);
    return job;
  }

  std::optional<CupsJobState> jobState(const std::string& printer, int job) override {
    cups_job_t* jobs = nullptr;
    // Finished jobs have to be included: among active jobs alone, a completed one would be missing
    // and look unknown. The 0 asks for the jobs of all users.
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.c_str(), 0, CUPS_WHICHJOBS_ALL);
    std::optional<CupsJobState> state;
    // CupsJobState carries the IPP numbers, so a cast is enough: 9 is completed.
    for (int i = 0; i < count; ++i)
      if (jobs[i].id == job) state = static_cast<CupsJobState>(jobs[i].state);
    cupsFreeJobs(count, jobs);
    return state;
  }

  void cancelJob(const std::string& printer, int job) override {
    // The final 0 cancels without purging the job's record.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0);
  }

  std::string lastError() override {
    const char* text = cupsLastErrorString();
    return text ? text : "";
  }
};

}  // namespace

std::shared_ptr<CupsApi> makeLibCupsApi() { return std::make_shared<LibCupsApi>(); }

// Collects bits from all reasons, so several can be set at once. The stopped state and a closed
// queue count even when no reason is given.
uint32_t printerStatusBitsOf(const CupsQueue& queue) {
  namespace bits = printer_status_bits;
  // Reasons by their keyword; "-warning" and "-report" ones do not stop a job, except where noted.
  static const std::map<std::string, uint32_t> kStopping{
      {"media-jam", bits::paperJam},        {"input-tray-missing", bits::paperProblem},
      {"output-tray-missing", bits::paperProblem}, {"output-area-full", bits::paperProblem},
      {"media-empty", bits::paperOut},      {"media-needed", bits::paperOut},
      {"toner-empty", bits::noToner},       {"marker-supply-empty", bits::noToner},
      {"door-open", bits::doorOpen},        {"cover-open", bits::doorOpen},
      {"interlock-open", bits::doorOpen},   {"shutdown", bits::offline},
      {"connecting-to-device", bits::offline}, {"timed-out", bits::offline}};
  uint32_t status = 0;
  if (queue.state == CupsQueue::State::stopped) status |= bits::paused;
  if (!queue.acceptingJobs) status |= bits::error;
  for (const auto& reason : queue.reasons) {
    std::string keyword = reason;
    bool advisory = false;
    for (const char* suffix : {"-error", "-warning", "-report"})
      if (endsWith(reason, suffix)) {
        // Cuts the suffix off: "toner-low-warning" has 17 characters, less 8 leaves "toner-low".
        // The cut starts from reason, so one suffix at most is removed.
        keyword = reason.substr(0, reason.size() - std::string(suffix).size());
        advisory = std::string(suffix) != "-error";
      }
    // The order of the tests below matters. Offline, paused and toner-low count even as a warning
    // or report; after them advisory reasons are dropped, so "media-jam-warning" sets nothing,
    // while "media-jam" and "media-jam-error" set paperJam.
    if (keyword == "none" || keyword.empty()) continue;
    // A backend says "offline-report" when the device stops answering: the job goes nowhere.
    if (keyword == "offline") status |= bits::offline;
    else if (keyword == "paused") status |= bits::paused;
    else if (keyword == "toner-low" || keyword == "marker-supply-low") status |= bits::tonerLow;
    else if (advisory) continue;
    else if (auto known = kStopping.find(keyword); known != kStopping.end()) status |= known->second;
    // Reasons without a suffix are errors, apart from the scheduler's own notes.
    else if (!keyword.starts_with("cups-") && keyword != "media-low") status |= bits::error;
  }
  return status;
}

PrinterStatus printerStatusOfBits(uint32_t status) {
  namespace bits = printer_status_bits;
  // Masks out the two harmless bits: 0x20000 (toner low) alone leaves 0 and is ready, 0x20010
  // leaves 0x10 and is paper out. With 0x18, jam and paper out together, the jam is reported.
  if ((status & ~(bits::manualFeed | bits::tonerLow)) == 0) return PrinterStatus::ready;
  if (status & (bits::paperJam | bits::paperProblem)) return PrinterStatus::paperJam;
  if (status & bits::paperOut) return PrinterStatus::paperOut;
  if (status & bits::noToner) return PrinterStatus::noToner;
  return PrinterStatus::error;
}

}  // namespace halvex::manufacturing
