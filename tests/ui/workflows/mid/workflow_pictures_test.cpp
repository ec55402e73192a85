/*
 * Builds workflow pages that contain a picture and lays each out in windows 1000, 520 and 250
 * pixels high. The picture sits in a place widget found by its object name; that widget stays in
 * the page when its content is taken out, so the test can ask it whether the picture is there. At
 * each height the test also checks the upper limit of the place and that one of the page's texts
 * is still visible.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <functional>

#include "halvex_ui_library/overlays/modal_layout.h"
#include "halvex_ui_library/helpers/styled_text.h"
#include "l10n/app_localizations_delegate.h"
#include "support/event_loop.h"
#include "ui/common/common_widgets.h"
#include "ui/common/shell_pieces.h"
#include "ui/workflows/frame/workflow_screens.h"
#include "ui/workflows/mid/mid_activation_view.h"
#include "ui/workflows/mid/mid_report_view.h"

namespace halvex::ui::workflows {
namespace {

DeviceConfiguration noValues() { return DeviceConfiguration(nullptr, nullptr, PhysicalChannel::servicePlug, {}); }

// The pictures of workflow pages take the height their page leaves them and disappear in a window
// too low for them, while the page's texts stay.
TEST(WorkflowPictures, APictureFillsThePagesFreeHeightAndGoesInALowWindow) {
  const auto theme = ui_library::Theme::light();
  const auto texts = l10n::lookupAppLocalizations(l10n::Locale::parse("en"));
  // The folder and its picture are deleted when this goes out of scope, so it is declared ahead of
  // the pages that are given the path.
  QTemporaryDir folder;
  const QString instructions = folder.filePath("instructions.png");
  QImage drawn(600, 400, QImage::Format_RGB32);
  // A new QImage has uninitialised pixels, so it is filled before saving.
  drawn.fill(Qt::darkCyan);
  ASSERT_TRUE(drawn.save(instructions));

  // The page is a factory and not a widget because every height needs a fresh one: the window of
  // each round deletes its page.
  struct Case {
    const char* name;
    std::function<QWidget*()> page;
    QString picture;  // the object name of its place
    QString text;     // a text of the page that stays
    int largest;      // the most height it may take
  };
  // Puts a bare card into a page with a footer, so that the card competes for height as it would
  // in a workflow.
  const auto onPage = [&theme](QWidget* content) {
    return new ContentAndFooter(theme, content, new ui_library::HalvexModalFooter(theme, {}, [] {}));
  };
  // The factories capture by reference and run in the loop below, while theme, texts and the
  // picture path are still alive. The same card appears on a page and in a dialog because the two
  // containers share out height differently.
  const std::vector<Case> cases = {
      {"instructions card",
       [&] { return onPage(instructionsCard(theme, "Instructions", "Press the button.", instructions)); },
       "instructionsPicturePlace", "Instructions", 200},
      {"instructions card in a dialog",
       [&] {
         ui_library::ModalLayoutOptions options;
         options.title = "Enable PoE";
         options.onClose = [] {};
         options.onBack = [] {};
         options.body = instructionsCard(theme, "Instructions", "Press the button.", instructions);
         return new ui_library::ModalLayout(theme, options);
       },
       "instructionsPicturePlace", "Instructions", 200},
      {"MID activation confirmation",
       [&] {
         mid::MidActivationState state{mid::MidActivationScreen::confirm, {noValues()}};
         state.screen = mid::MidActivationScreen::confirm;
         return mid::midActivationScreen(theme, *texts, state, {});
       },
       "midActivationAnimationPlace", QString::fromStdString(std::string(texts->confirm())), 512},
      {"MID report picture selection",
       [&] {
         mid::MidReportState state{mid::MidReportScreen::selectPictures, {noValues()}};
         state.screen = mid::MidReportScreen::selectPictures;
         return mid::midReportScreen(theme, *texts, state, {});
       },
       "MID_DevicePlace", QString::fromStdString(std::string(texts->selectPictures())), 512},
  };
  for (const auto& c : cases) {
    // At 1000 there is room for the whole picture, at 520 it has to be present but may be smaller,
    // and at 250 it has to be gone.
    for (const auto& [height, shown] : {std::pair{1000, true}, std::pair{520, true}, std::pair{250, false}}) {
      QWidget window;
      window.resize(700, height);
      auto* page = c.page();
      // The window takes ownership here. The page is parented before the window is shown, because
      // showing a window also shows the children it has at that time.
      page->setParent(&window);
      page->setGeometry(0, 0, 700, height);
      window.show();
      // Layout and resize events are delivered through the event loop; the heights are not settled
      // until they have been handled.
      test::drainEvents();
      auto* place = window.findChild<RemoveWidgetOnConstraints*>(c.picture);
      ASSERT_NE(place, nullptr) << c.name;
      // A null content means the picture was removed, not merely squeezed to a small height.
      EXPECT_EQ(place->content() != nullptr, shown) << c.name << " at " << height << ": " << place->height() << " of " << page->height();
      EXPECT_LE(place->height(), c.largest) << c.name << " at " << height;
      // Only the highest window demands the full size. The comparison is with the place's own
      // maximum, while the limit in the table is just an upper bound for it.
      if (shown && height == 1000) {
        EXPECT_EQ(place->height(), place->maximumHeight()) << c.name << ": room for all of it";
      }
      // Being in the widget tree is not enough: the text has to match exactly and be visible in
      // the shown window.
      bool textShown = false;
      for (auto* text : window.findChildren<ui_library::StyledText*>())
        textShown = textShown || (text->isVisible() && text->text() == c.text);
      EXPECT_TRUE(textShown) << c.name << " at " << height << ": \"" << c.text.toStdString() << "\"";
    }
  }
}

}  // namespace
}  // namespace halvex::ui::workflows
