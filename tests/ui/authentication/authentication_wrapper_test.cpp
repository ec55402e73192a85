/*
 * Tests the signed-out page from the inside out: the arithmetic of the layout alone, then the
 * invitation section on a connection flag, then the whole wrapper on a real session. The common
 * rule is a column of content, a gap of 24 and the invitation, where the invitation is pushed to
 * the bottom of the visible area as long as everything fits. The wrapper test signs in and out
 * again to see the invitation go and come back.
 */
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QtTest/QTest>

#include "authentication_fixture.h"
#include "ui/authentication/authentication_wrapper.h"
#include "ui/navigation/route_stack.h"

namespace halvex::test {
namespace {

// Only the height is fixed, which is what the layout adds up; the width is left to the parent.
QWidget* block(int height) {
  auto* widget = new QWidget;
  widget->setFixedHeight(height);
  return widget;
}

// Where the children go for a visible height: the last one moves down only while all fit.
TEST(AuthenticationLayoutTest, TheLastChildSitsAtTheBottomOfTheVisibleAreaOnlyWhileEverythingFits) {
  // `expected` lists the tops of the three blocks from above, followed by the height of the whole
  // page.
  struct Case {
    const char* name;
    int content;
    double visible;
    std::vector<int> expected;  // content, gap, section, own height
  };
  // With the gap of 24 and the section of 100, content of 100 needs 224. In 600 there is room, so
  // the section starts at 600 - 100 = 500 and the page is 600 high. Content of 700 leaves none:
  // the section starts at 700 + 24 = 724 and the page grows to 824. Content of 476 needs exactly
  // 600, where both rules give the same result.
  const std::vector<Case> cases{
      {"short content: the section at the bottom", 100, 600, {0, 100, 500, 600}},
      {"content taller than the area: the section follows the gap", 700, 600, {0, 700, 724, 824}},
      {"exactly filling the area: nothing moves", 476, 600, {0, 476, 500, 600}},
      {"no visible height left: nothing moves", 100, 0, {0, 100, 124, 224}},
      {"a negative visible height: nothing moves", 100, -8, {0, 100, 124, 224}},
  };
  for (const auto& c : cases) {
    ui::AuthenticationLayout layout({block(c.content), block(24), block(100)});
    EXPECT_EQ(layout.placements(400, c.visible), c.expected) << c.name;
  }
  EXPECT_EQ(ui::AuthenticationLayout::visibleHeightOf(112), 0) << "header and navigation bar take 56 each";
}

// The invitation on a real settings-like flag: follows the cloud connection at once.
TEST(AuthenticationSectionTest, TheInvitationFollowsTheCloudConnectionAndNeverShowsWithoutCloudSupport) {
  // A new listener gets the current value at once, so both sections start out with a connected
  // cloud. The flag and the stack are declared before the window and so outlive the sections that
  // use them.
  BehaviorSubject<bool> cloudConnection{true};
  ui::RouteStack stack{"test"};
  QWidget window;
  window.resize(600, 800);
  auto* section = new ui::AuthenticationSection(ui_library::Theme::light(), englishTexts(), true,
                                                cloudConnection.stream(), &stack, &window);
  // Differs from the first section only in the cloud support flag, so what it does not show can
  // only be due to that flag.
  auto* unsupported = new ui::AuthenticationSection(ui_library::Theme::light(), englishTexts(), false,
                                                    cloudConnection.stream(), &stack, &window);
  window.show();
  drainEvents();
  EXPECT_TRUE(section->invitationRow()->isVisibleTo(&window));
  EXPECT_FALSE(unsupported->invitationRow()->isVisibleTo(&window));
  cloudConnection.add(false);
  // Checked without processing events in between: the row has to change within the call that
  // changes the flag.
  EXPECT_FALSE(section->invitationRow()->isVisibleTo(&window));
  cloudConnection.add(true);
  EXPECT_TRUE(section->invitationRow()->isVisibleTo(&window));
  EXPECT_FALSE(unsupported->invitationRow()->isVisibleTo(&window));

  // No view is attached to the stack, so the click is judged by the route it pushes.
  QTest::mouseClick(section->invitationRow(), Qt::LeftButton);
  ASSERT_FALSE(stack.routes().empty());
  EXPECT_EQ(stack.routes().back().name, "/login");
}

// The wrapper over the real sign-in state, signing in at the fake cloud.
class AuthenticationWrapperTest : public AuthenticationFixture {};

TEST_F(AuthenticationWrapperTest, SignedOutTheInvitationFollowsTheContentAndSigningInLeavesTheContentAlone) {
  auto cubit = std::make_shared<ui::AuthenticationCubit>(authentication(), remoteLogoutListener(), reports());
  BehaviorSubject<bool> cloudConnection{true};
  ui::RouteStack stack{"test"};
  // Counts the runs of the content builder: one for the signed-out page and one more after the
  // sign-in make the 2 expected below.
  int contents = 0;
  QWidget window;
  window.resize(800, 700);
  auto* wrapper = new ui::AuthenticationWrapper(
      cubit,
      [&contents] {
        ++contents;
        return block(120);
      },
      [&] {
        return new ui::AuthenticationSection(ui_library::Theme::light(), englishTexts(), true, cloudConnection.stream(),
                                             &stack);
      },
      &window);
  // The window has no layout, so the wrapper has to be given its size by hand before it is shown.
  wrapper->resize(window.size());
  window.show();
  drainEvents();
  ASSERT_TRUE(wrapper->showsInvitation());
  auto* section = wrapper->findChild<ui::AuthenticationSection*>();
  ASSERT_NE(section, nullptr);
  // Short content: the invitation (with its 24 below) ends at the bottom of the visible area, the
  // window less 112; the content stays at the top.
  auto* page = qobject_cast<ui::AuthenticationLayout*>(wrapper->scrollArea()->widget());
  ASSERT_NE(page, nullptr);
  int lowest = 0;
  // Starts far below any real position, so that the first child already replaces it.
  int highestTop = 1 << 20;
  for (auto* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the + 1.
    lowest = std::max(lowest, child->geometry().bottom() + 1);
    highestTop = std::min(highestTop, child->geometry().top());
  }
  // For a window of 700 the visible height is 700 - 112 = 588, where the lowest child has to end.
  EXPECT_EQ(lowest, ui::AuthenticationLayout::visibleHeightOf(700));
  EXPECT_EQ(highestTop, 0);
  // Content and gap take 120 + 24 = 144. The section must start lower than that, because the spare
  // room pushes it down.
  EXPECT_GT(section->mapTo(page, QPoint(0, 0)).y(), 120 + 24) << "below the content and the gap";

  signIn();
  ASSERT_TRUE(processEventsUntil([&] { return !wrapper->showsInvitation(); }));
  drainEvents();
  // The section has to be gone from the widget tree, not merely hidden.
  EXPECT_EQ(wrapper->findChildren<ui::AuthenticationSection*>().size(), 0u);
  EXPECT_EQ(contents, 2) << "the content is shown again, alone";

  runTask(cubit->revokeAuthenticatedUser());
  ASSERT_TRUE(processEventsUntil([&] { return wrapper->showsInvitation(); }));
  // Deleted ahead of the window, while the cubit, the flag and the stack it was built on are still
  // alive.
  delete wrapper;
  cubit->close();
}

}  // namespace
}  // namespace halvex::test
