/*
 * Drives editable list tiles and busy indicators as real widgets. The tile tests open a tile by a
 * click on its row, fill the field, click save, and then compare what the submit callback
 * collected with whether the tile stayed open. The indicator tests build a spinner or loader from
 * a set of lifecycle sources, feed session events to the listener in it, and read whether the
 * animation turns or its view is visible.
 */
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "application/feature_flags/feature_flag_repository.h"
#include "application/lifecycle/windows_app_lifecycle_listener.h"
#include "application/platform/os_api.h"
#include "engine/engine.h"
#include "halvex_ui_library/form/text_input_field.h"
#include "halvex_ui_library/list_item/list_item.h"
#include "halvex_ui_library/progress_indicators/halvex_spinner.h"
#include "infrastructure/common/feature_flags/app_kind/feature_flag_repository_impl.h"
#include "l10n/app_localizations_delegate.h"
#include "support/event_loop.h"
#include "ui/common/editable_list_tiles.h"
#include "ui/common/lifecycle_animation.h"
#include "screen_test_support.h"

namespace halvex::test {
namespace {

std::shared_ptr<const l10n::AppLocalizations> english() { return l10n::lookupAppLocalizations(l10n::Locale::parse("en")); }

class EditableNumberListTileTest : public ::testing::Test {
protected:
  // Leaves every test with a shown window and an expanded tile, since the click on the row opens
  // it. The tile is a child of the window, which deletes it. The 1 and 1000 are the limits that
  // the refusal messages quote.
  EditableNumberListTileTest() {
    tile = new ui::EditableNumberListTile(ui_library::Theme::light(), english(), "Labels per page", 3, 1, 1000, 4,
                                          [this](std::int64_t value) { submitted.push_back(value); }, &window);
    window.resize(480, 300);
    tile->resize(window.size());
    window.show();
    QTest::mouseClick(tile->row(), Qt::LeftButton);
  }
  // Sets the text in one go instead of typing it, then takes the same way as a user through the
  // save button. The tile has to be open.
  void save(const QString& input) {
    tile->field()->setText(input);
    QTest::mouseClick(tile->saveButton(), Qt::LeftButton);
  }

  QWidget window;
  ui::EditableNumberListTile* tile = nullptr;
  std::vector<std::int64_t> submitted;
};

TEST_F(EditableNumberListTileTest, RefusedInputsKeepTheTileOpenWithTheirMessage) {
  struct Case {
    QString input;
    QString message;
  } cases[] = {{"1001", "Maximum value is 1000."}, {"0", "Minimum value is 1."}, {"", "Enter a value."}};
  // The tile is not opened again between the inputs, because a refusal leaves it open. Each input
  // must therefore replace the message of the one before.
  for (const auto& c : cases) {
    save(c.input);
    EXPECT_TRUE(tile->isExpanded()) << c.input.toStdString();
    EXPECT_EQ(tile->field()->shownErrorText(), c.message);
  }
  EXPECT_TRUE(submitted.empty());
}

TEST_F(EditableNumberListTileTest, AnAcceptedValueIsSubmittedAndTheTileClosesClean) {
  // The refused 0 comes first so that there is an error to clear. After the 7 neither that error
  // nor the typed text may be left, and only the 7 was submitted.
  save("0");
  save("7");
  EXPECT_EQ(submitted, std::vector<std::int64_t>{7});
  EXPECT_FALSE(tile->isExpanded());
  EXPECT_FALSE(tile->error().has_value());
  EXPECT_TRUE(tile->field()->text().isEmpty());
  EXPECT_TRUE(tile->field()->shownErrorText().isEmpty());
}

TEST(EditableTextListTileTest, SavesAnyTextTheEmptyOneIncluded) {
  QWidget window;
  std::vector<QString> submitted;
  auto* tile = new ui::EditableTextListTile(ui_library::Theme::light(), "Printer", "", [&](const QString& text) {
    submitted.push_back(text);
  }, QString("—"), &window);
  window.show();
  QTest::mouseClick(tile->row(), Qt::LeftButton);
  ASSERT_TRUE(tile->isExpanded());
  QTest::mouseClick(tile->saveButton(), Qt::LeftButton);
  // One submission of an empty text, not an empty list. A null and an empty QString compare equal,
  // so either would pass here.
  EXPECT_EQ(submitted, std::vector<QString>{QString()});
  EXPECT_FALSE(tile->isExpanded());
}

// The lifecycle on a private engine: the host's events reach the busy indicators.
class LifecycleIndicatorTest : public ::testing::Test {
protected:
  // The single flag decides whether the indicators follow the listener, while the fixed system
  // always reports Windows. The listener is passed as a plain pointer and stays owned by the
  // fixture.
  ui::LifecycleSources sources(bool listenersEnabled) {
    using feature_flags::FeatureFlagName;
    auto flags = std::make_shared<feature_flags::FeatureFlagRepositoryImpl>(feature_flags::FeatureFlagMap{
        {FeatureFlagName::lifecycleListenersEnabled,
         std::make_shared<feature_flags::BinaryFeatureFlag>(FeatureFlagName::lifecycleListenersEnabled, listenersEnabled)}});
    return {flags, std::make_shared<FixedOsApi>(), &listener};
  }
  // Hands the event code straight to the listener, so no real session has to be locked. A lock
  // counts as the pause and an unlock as the resume.
  void pause() { listener.handleEvent(static_cast<int64_t>(WindowsLifecycleEvents::sessionLocked)); }
  void resume() { listener.handleEvent(static_cast<int64_t>(WindowsLifecycleEvents::sessionUnlocked)); }
  // Also false when there is no HalvexSpinner inside, so a test should see it true once before it
  // reads false as stopped.
  static bool turning(QWidget* spinner) {
    auto* inner = spinner->findChild<ui_library::HalvexSpinner*>();
    return inner && inner->isTurning();
  }

  // Must stay above the listener, whose initialiser uses the engine's messenger: members are built
  // in this order and destroyed in reverse.
  engine::Engine engine;
  WindowsAppLifecycleListener listener{engine.appMessenger()};
};

TEST_F(LifecycleIndicatorTest, TheSpinnerStopsWhileTheApplicationIsPausedAndTurnsAgainAfter) {
  std::unique_ptr<QWidget> spinner(ui::LifecycleSpinner::loadingSpinner(ui_library::Theme::light(), sources(true)));
  spinner->show();
  EXPECT_EQ(spinner->size(), QSize(80, 80));
  EXPECT_TRUE(turning(spinner.get()));
  pause();
  EXPECT_FALSE(turning(spinner.get()));
  resume();
  EXPECT_TRUE(turning(spinner.get()));
}

TEST_F(LifecycleIndicatorTest, TheLoaderHidesWhilePausedAndWithListenersOffAlwaysAnimates) {
  std::unique_ptr<QWidget> loader(ui::halvexLoader(ui_library::Theme::light(), "Circular progress indicator", std::nullopt,
                                                   sources(true)));
  // Shares the listener with the loader and differs in the flag, so the same pause is offered to
  // both and only the loader may react.
  std::unique_ptr<QWidget> unbound(ui::LifecycleSpinner::loadingSpinner(ui_library::Theme::light(), sources(false)));
  loader->show();
  unbound->show();
  // The cast is not checked at run time, so it relies on halvexLoader returning a
  // LifecycleAnimatedWidget.
  auto* animated = static_cast<ui::LifecycleAnimatedWidget*>(loader.get());
  EXPECT_EQ(loader->size(), QSize(24, 24));
  EXPECT_TRUE(animated->view()->isVisible());
  EXPECT_EQ(animated->view()->accessibleName(), "Circular progress indicator");
  pause();
  EXPECT_FALSE(animated->view()->isVisible());
  EXPECT_TRUE(turning(unbound.get())) << "without lifecycle listeners the indicators always animate";
  resume();
  EXPECT_TRUE(animated->view()->isVisible());
}

}  // namespace
}  // namespace halvex::test
