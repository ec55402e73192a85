#include <gtest/gtest.h>

#include "l10n/app_localizations_delegate.h"
#include "support/event_loop.h"
#include "support/memory_file_services.h"
#include "ui_gallery/manufacturing_stand_ins.h"
#include "ui/manufacturing_tool/manufacturing_tool_cubit.h"

namespace halvex::ui {
namespace {

using namespace manufacturing_stand_ins;
using manufacturing::ManufacturingToolFileRequiredColumnMissingException;
using manufacturing::ManufacturingToolFileValuesWillBeIgnoredDueToMissingIndicatorWarning;
using manufacturing::problem;
using manufacturing::ProductionFileProblems;

// Every row passes with the indicator warning, so that files with warnings can be made.
class WarningRows final : public manufacturing::ProductionFileRowChecker {
public:
  // Gives one warning per row whatever the row holds, and no error, so the number of warnings in a
  // file equals its number of rows.
  QCoro::Task<manufacturing::RowValueCheck> check(std::string, manufacturing::ValueMap) override {
    manufacturing::RowValueCheck r;
    r.problems.push_back(problem<ManufacturingToolFileValuesWillBeIgnoredDueToMissingIndicatorWarning>(
        std::vector<std::string>{"FLOW"}, "FLOW_ON"));
    co_return r;
  }
};

// One entry without a serial number; the closing line break lets a test append further rows.
const std::string kProduction = "WORKFLOWS:preCommissioning,printLabel\nID\tCOMMENT\tHALVEXSTRING\n1\tA\tVAV-24\n";
const std::string kBoxes = "ID\tCOMMENT\tHALVEXSTRING\n1\tSmall\tVAV-24\n";

struct Fixture {
  std::shared_ptr<test::MemoryFileServices> files = std::make_shared<test::MemoryFileServices>();
  std::unique_ptr<ManufacturingToolCubit> cubit;
  std::vector<ManufacturingToolState> emitted;
  Subscription subscription;

  // Rows pass without remarks unless a test hands in another checker.
  explicit Fixture(std::shared_ptr<manufacturing::ProductionFileRowChecker> rows = std::make_shared<AcceptingRows>()) {
    files->files["/run/production.txt"] = kProduction;
    files->files["/run/boxes.txt"] = kBoxes;
    // Lacks the HALVEXSTRING column, which gives exactly one problem.
    files->files["/run/bad.txt"] = "ID\tCOMMENT\n1\tA\n";
    cubit = std::make_unique<ManufacturingToolCubit>(
        files, std::make_shared<manufacturing::ProductionFileParser>(std::move(rows)), nullptr);
    // Listening starts after construction, so the record holds only what later calls emit; the
    // exact counts in the tests rely on that.
    subscription = cubit->stream().listen([this](const ManufacturingToolState& s) { emitted.push_back(s); });
  }
  const ManufacturingToolState& state() const { return cubit->state(); }
  // How often a file was newly set after having been cleared: each opens the file setup dialog.
  int filesOffered() const {
    int n = 0;
    bool had = false;
    for (const auto& s : emitted) {
      bool has = s.productionFile || s.boxTypeFile;
      // Counts changes from no file to a file. The states none, file, none, file give 2, but
      // replacing a file directly gives 1.
      if (has && !had) ++n;
      had = has;
    }
    return n;
  }
};

TEST(ManufacturingToolCubit, UploadedFilesAreTakenRefusedOrReportedOnce) {
  Fixture f;
  // This path is not among the stored files, so reading fails before any parsing.
  test::runTask(f.cubit->onProductionFileUploaded("/run/missing.txt"));
  ASSERT_EQ(f.emitted.size(), 2u);  // the one-shot invalid-file flag, then reset
  EXPECT_TRUE(f.emitted[0].invalidFile);
  EXPECT_FALSE(f.state().invalidFile);

  f.emitted.clear();
  test::runTask(f.cubit->onProductionFileUploaded("/run/bad.txt"));
  ASSERT_EQ(f.emitted.size(), 2u);
  ASSERT_EQ(f.emitted[0].fileExceptions.size(), 1u);
  EXPECT_TRUE(f.state().fileExceptions.empty());
  EXPECT_FALSE(f.state().productionFile);  // a refused file is not taken

  f.emitted.clear();
  test::runTask(f.cubit->onProductionFileUploaded("/run/production.txt"));
  test::runTask(f.cubit->onProductionFileUploaded("/run/production.txt"));
  // Reaches 2 only if the cubit emits a state without a file before setting the same one again.
  EXPECT_EQ(f.filesOffered(), 2);  // the same file twice opens the setup twice
  ASSERT_TRUE(f.state().productionFile);

  // A run in progress stays while another file is uploaded; box-type and production files
  // are never held together.
  FileSetup setup = FileSetup::of(*f.state().productionFile);
  // The setup was copied from the production file beforehand, because the next upload clears that
  // file from the state.
  f.cubit->onSetupCompleted(setup);
  test::runTask(f.cubit->onBoxTypeFileUploaded("/run/boxes.txt"));
  EXPECT_TRUE(f.state().boxTypeFile);
  EXPECT_FALSE(f.state().productionFile);
  EXPECT_EQ(f.state().fileSetup, setup);
}

// Warnings do not refuse a file. They are shown, cleared, and only then is the file set, which
// makes at least three states.
TEST(ManufacturingToolCubit, AFileWithWarningsOnlyIsTakenAfterTheWarnings) {
  Fixture f(std::make_shared<WarningRows>());
  test::runTask(f.cubit->onProductionFileUploaded("/run/production.txt"));
  ASSERT_GE(f.emitted.size(), 3u);
  EXPECT_EQ(f.emitted[0].fileWarnings.size(), 1u);
  EXPECT_TRUE(f.emitted[1].fileWarnings.empty());
  EXPECT_TRUE(f.state().productionFile);
}

TEST(ManufacturingToolCubit, BrowsingOpensOneDialogAndACancelledOneChangesNothing) {
  Fixture f;
  // No path is picked yet, so the dialog ends as if cancelled.
  test::runTask(f.cubit->onBrowseForProductionFile());
  EXPECT_EQ(f.files->askedExtensions, std::vector<std::string>{"txt"});
  // The flag has to be reset after a cancel too: as the end of this test shows, a browse is
  // ignored while it is set.
  EXPECT_FALSE(f.state().browsingForFile);
  EXPECT_FALSE(f.state().productionFile);

  f.files->picked = "/run/boxes.txt";
  test::runTask(f.cubit->onBrowseForBoxTypeFile());
  EXPECT_TRUE(f.state().boxTypeFile);

  // While one dialog is open, another browse does nothing.
  f.files->askedExtensions.clear();
  // runTask finishes each browse, so no dialog stays open in a test. The open one is imitated by
  // emitting a copy of the state with the flag set.
  f.cubit->emitState([&] {
    auto s = f.state();
    s.browsingForFile = true;
    return s;
  }());
  test::runTask(f.cubit->onBrowseForProductionFile());
  EXPECT_TRUE(f.files->askedExtensions.empty());
}

// Goes from no run, through none and one of two devices, to both having a serial number; only the
// last counts as configured.
TEST(ManufacturingToolCubit, AllDevicesConfiguredNeedsARunWithEverySerialNumber) {
  Fixture f;
  EXPECT_FALSE(f.state().allDevicesConfigured());
  auto file = parsed<ProductionFile>(kProduction + "2\tB\tVAV-24\n", false);
  f.cubit->onSetupCompleted(FileSetup::of(file));
  EXPECT_FALSE(f.state().allDevicesConfigured());
  // A copy: changing it has no effect on the run until copyWith makes a new file and the cubit
  // receives the new setup.
  auto entries = file.entries();
  entries[0] = entries[0].withSerialNumber("1234-5678-001-001");
  f.cubit->onFileSetupChanged(FileSetup::of(file.copyWith(entries)));
  EXPECT_FALSE(f.state().allDevicesConfigured());
  entries[1] = entries[1].withSerialNumber("1234-5678-001-002");
  f.cubit->onFileSetupChanged(FileSetup::of(file.copyWith(entries)));
  EXPECT_TRUE(f.state().allDevicesConfigured());

  f.emitted.clear();
  test::runTask(f.cubit->showWorkflowsDialog());
  ASSERT_EQ(f.emitted.size(), 2u);
  EXPECT_TRUE(f.emitted[0].showWorkflowsDialog);
  EXPECT_FALSE(f.state().showWorkflowsDialog);
}

TEST(ManufacturingToolFileExceptionHandler, ToastTextsAndDurationsByNumberOfProblems) {
  auto t = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  // Five problems, of which each case takes the first count; a case must not ask for more than
  // these.
  ProductionFileProblems problems;
  for (const char* column : {"ID", "COMMENT", "HALVEXSTRING", "X", "Y"})
    problems.push_back(problem<ManufacturingToolFileRequiredColumnMissingException>(column));
  struct Case {
    size_t count;
    std::string text;
    int seconds;
  };
  // The time is five seconds per line of text: two problems make 10, and the introduction with two
  // problems makes three lines, so 15. The empty text still gets 5.
  const std::vector<Case> cases{
      {0, "", 5},
      {1, "Required column ID is missing.", 5},
      {2, "Required column ID is missing.\nRequired column COMMENT is missing.", 10},
      {5,
       "There are more than two errors in the Manufacturing Tool file. Here are the first two:\n"
       "Required column ID is missing.\nRequired column COMMENT is missing.",
       15},
  };
  for (const auto& c : cases) {
    ProductionFileProblems some(problems.begin(), problems.begin() + static_cast<long>(c.count));
    EXPECT_EQ(ManufacturingToolFileExceptionHandler::toToastMessage(*t, some), c.text) << c.count;
    EXPECT_EQ(ManufacturingToolFileExceptionHandler::toastSeconds(c.count), c.seconds) << c.count;
  }
}

TEST(DeviceTable, FlexibleColumnsShareWhatTheFixedOnesLeave) {
  struct Case {
    double width;
    bool configured;
    double expected;
  };
  // Fixed columns take 606, and 85 more once devices are configured; three flexible columns share
  // the rest. At 1280 that is 674 / 3, about 224.7. Above 1664 only the excess is added to 1058
  // (1664 - 606): 1700 adds 36, while 2000 would add 336 but is held to 64.
  const std::vector<Case> cases{
      {1280, false, (1280.0 - 606) / 3},
      {1664, true, (1664.0 - 606 - 85) / 3},
      {1700, false, (1058.0 + 36) / 3},
      {2000, true, (1058.0 + 64 - 85) / 3},  // at most 64 beyond the widest page
  };
  // Thirds have no exact binary form, so the comparison allows for rounding in the last digits.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(flexibleColumnWidth(c.width, c.configured), c.expected) << c.width;
}

}  // namespace
}  // namespace halvex::ui
