// Any bytes through the label configuration reader; a configuration it accepts is laid out.
#include <string>

#include "domain/manufacturing_tool/label_layout.h"

using namespace halvex::manufacturing;

namespace {
// Parses the input as a label configuration and, for each device profile it names, builds the
// label lines and lays out a document from made-up values. Refused input ends the run early. A
// layout may fail with PrinterLayoutException, but one that succeeds must have at least one page.
class Values final : public DataPointValueProvider {
public:
  std::optional<std::string> getDeviceValue(const std::string& n) const override {
    // An odd-length name has no device value: "abc" gives none, while "ID" gives "ID".
    return n.size() % 2 ? std::nullopt : std::optional<std::string>(n);
  }
  std::optional<std::string> getDisplayValue(const std::string& n) const override { return n; }
  std::optional<std::string> getCustomValue(const std::string&) const override { return ""; }
  int currentDevice() const override { return 1; }
  int lastDevice() const override { return 2; }
  std::string getDateValue(const std::optional<std::string>& pattern) const override { return pattern.value_or("d"); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto result = LabelInfo::createFromXmlString(text);
  if (result.isError()) return 0;
  const LabelInfo& info = *result.successResponse();
  Values values;
  for (const auto& profile : info.getDeviceProfileNames()) {
    (void)info.getLabelLines(values, profile);
    // Caught inside the loop, so a layout refused for one profile does not keep the remaining
    // profiles from being tried.
    try {
      auto document = Layouter(info).layoutDocument({7, info.columnsPerPage(), info.rowsPerPage()}, values, profile);
      if (document.pages.empty()) __builtin_trap();
    } catch (const PrinterLayoutException&) {
    }
  }
  return 0;
}
