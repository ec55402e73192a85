#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "application/manufacturing_tool/printing/printer.h"

namespace halvex::manufacturing {

// A CUPS queue as the scheduler reports it.
struct CupsQueue {
  enum class State { idle = 3, processing = 4, stopped = 5 };
  State state = State::idle;
  bool acceptingJobs = true;
  std::vector<std::string> reasons;  // printer-state-reasons: "media-jam", "toner-low-warning", ...
};

// The IPP job states.
enum class CupsJobState { pending = 3, held = 4, processing = 5, stopped = 6, canceled = 7, aborted = 8, completed = 9 };

// The few calls the label printer makes to the CUPS scheduler; a fake stands in for it in tests.
class CupsApi {
public:
  virtual ~CupsApi() = default;
  // The queues as the scheduler lists them now: one added meanwhile is among them.
  virtual std::vector<std::string> printers() = 0;
  // "" when there is none.
  virtual std::string defaultPrinter() = 0;
  // None when the scheduler knows no queue of that name (or cannot be reached).
  virtual std::optional<CupsQueue> queue(const std::string& printer) = 0;
  // The sizes of paper the queue takes.
  virtual std::vector<PaperSize> paperSizes(const std::string& printer) = 0;
  // Sends a PDF file as one job; the job's id, or 0 when the scheduler refuses it.
  virtual int printFile(const std::string& printer, const std::string& file, const std::string& title,
                        const std::string& media) = 0;
  // None when the scheduler does not know the job.
  virtual std::optional<CupsJobState> jobState(const std::string& printer, int job) = 0;
  virtual void cancelJob(const std::string& printer, int job) = 0;
  virtual std::string lastError() = 0;
};

// The calls through libcups on the default scheduler.
std::shared_ptr<CupsApi> makeLibCupsApi();

// The spooler status bits a queue's state amounts to.
namespace printer_status_bits {
constexpr uint32_t paused = 0x1, error = 0x2, paperJam = 0x8, paperOut = 0x10, manualFeed = 0x20,
                   paperProblem = 0x40, offline = 0x80, tonerLow = 0x20000, noToner = 0x40000,
                   doorOpen = 0x400000;
}  // namespace printer_status_bits
uint32_t printerStatusBitsOf(const CupsQueue& queue);
// Ready when nothing but manual feed and toner low is set; paper problems first, then paper
// out, then toner; everything else (paused, offline, door open, ...) is an error.
PrinterStatus printerStatusOfBits(uint32_t bits);

}  // namespace halvex::manufacturing
