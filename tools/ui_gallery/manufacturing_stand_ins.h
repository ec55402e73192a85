/*
 * Supplies manufacturing files and services without a disk, a device or a printer. parsed(),
 * labels() and curve() build file objects from text or plain values held in memory, while the fake
 * services answer their coroutines at once. A caller sets `next` on a fake before the screen
 * uploads, and that value comes back as the chosen file.
 */
#pragma once
// Stand-ins for the manufacturing screens' services, for the gallery and the tests: rows that
// pass, curve and printing services that answer what the caller sets, and small files.
#include <optional>
#include <string>

#include "application/manufacturing_tool/production_file_parser.h"
#include "shared/async/tasks.h"
#include "ui/manufacturing_tool/file_setup_cubit.h"

namespace halvex::ui::manufacturing_stand_ins {

using manufacturing::CurveFileResult;
using manufacturing::LabelInfo;

// Looks at neither argument and answers with a default-constructed check, so parsed() depends on
// the text alone and not on the row values being known anywhere.
class AcceptingRows final : public manufacturing::ProductionFileRowChecker {
public:
  QCoro::Task<manufacturing::RowValueCheck> check(std::string, manufacturing::ValueMap) override {
    co_return manufacturing::RowValueCheck{};
  }
};

// F alone selects the parser; boxTypes has no influence. The choice is made with if constexpr
// because the two branches return different types, and only the matching one may be compiled for a
// given F. The text must parse, since the result is dereferenced directly.
template <typename F>
inline F parsed(const std::string& text, bool boxTypes) {
  manufacturing::ProductionFileParser parser(std::make_shared<AcceptingRows>());
  if constexpr (std::is_same_v<F, BoxTypeFile>) {
    return *blockOn(parser.parseBoxTypeFile("/run/boxes.txt", text)).boxTypeFile;
  } else {
    (void)boxTypes;
    return *blockOn(parser.parseProductionFile("/run/production.txt", text)).productionFile;
  }
}

class FakeCurves final : public usb::AngleCorrectionServices {
public:
  std::optional<CurveFileResult> next;
  QCoro::Task<std::optional<CurveFileResult>> uploadFile(files::FileServices&) override {
    // The explicit copy leaves `next` in place, so a second upload gives the same answer. While it
    // is unset, the upload returns no file.
    co_return std::optional<CurveFileResult>(next);
  }
  QCoro::Task<usb::SupportResult> doesDeviceSupportAngleCorrection(usb::BusTarget) override {
    // The query itself succeeds and its answer is no, which differs from a failed query.
    co_return usb::SupportResult::success(false);
  }
  QCoro::Task<usb::CurveWriteResult> write(manufacturing::AngleCorrectionCurve, usb::BusTarget) override {
    co_return usb::CurveWriteResult::success(PropertyToValueMap());
  }
};

class FakePrinting final : public manufacturing::PrintingServices {
public:
  std::optional<manufacturing::UploadedLabelConfiguration> next;
  // Counts the calls to enumeratePrinters(), so a caller can tell how often the list was fetched.
  int enumerations = 0;
  QCoro::Task<std::optional<manufacturing::UploadedLabelConfiguration>> uploadFile(files::FileServices&) override {
    co_return std::optional<manufacturing::UploadedLabelConfiguration>(next);
  }
  // Matches the first name in enumeratePrinters(); keep the two in step so that the default is
  // found in the list.
  std::string getDefaultPrinter() override { return "Office"; }
  std::vector<manufacturing::PrinterInfo> enumeratePrinters() override {
    ++enumerations;
    return {{"Office"}, {"Store"}};
  }
  QCoro::Task<Result<std::monostate, manufacturing::PrintingError>> print(std::string, manufacturing::PrintJobProperties,
                                                                          const LabelInfo&,
                                                                          const manufacturing::DataPointValueProvider&,
                                                                          std::string,
                                                                          manufacturing::PrintJobWatch) override {
    co_return Result<std::monostate, manufacturing::PrintingError>::success(std::monostate{});
  }
};

inline PrintLabelConfigurationFile labels(const std::string& path) {
  // The adjacent literals join into one XML document. It has to stay acceptable to
  // createFromXmlString(), because the success value is dereferenced without a fallback.
  auto info = LabelInfo::createFromXmlString(
      R"(<L><Layout><Page><Format Name="A4"/><Borders Top="0" Bottom="0" Left="0" Right="0"/></Page>)"
      R"(<Label><Size Height="70" Width="70"/><Borders Top="0" Bottom="0" Left="0" Right="0"/></Label></Layout>)"
      R"(<Content DeviceProfile="P" Version="1"><Line Text="x"/></Content></L>)");
  return PrintLabelConfigurationFile{path, *info.successResponse()};
}

inline AngleCorrectionCurveFile curve() {
  manufacturing::AngleCorrectionCurve c;
  c.points.resize(22);
  return AngleCorrectionCurveFile{"/run/a.hptltf", c};
}

}  // namespace halvex::ui::manufacturing_stand_ins
