/*
 * Drives a RouteStack through its public calls and compares the route names, observer lines and
 * push futures with what each step should leave behind. A stack starts with the single route "/",
 * and pushes, replacements and pops act on its top. Recorder turns observer calls into text lines,
 * so one comparison covers both the calls and their order.
 */
#include <gtest/gtest.h>

#include "support/event_loop.h"
#include "ui/navigation/route_stack.h"

namespace halvex::ui {
namespace {

class Recorder : public NavigatorObserver {
public:
  void didPush(const Route& route, const Route* previous) override {
    lines.push_back("push " + route.name + " over " + (previous ? previous->name : "-"));
  }
  void didPop(const Route& route, const Route* previous) override {
    lines.push_back("pop " + route.name + " to " + (previous ? previous->name : "-"));
  }
  std::vector<std::string> lines;
};

TEST(RouteStackTest, StartsAtTheFirstRouteWhichCannotBePopped) {
  RouteStack stack("HomeTabNavigator");
  EXPECT_EQ(stack.routeNames(), std::vector<std::string>{"/"});
  EXPECT_FALSE(stack.canPop());
  EXPECT_FALSE(stack.pop());
  EXPECT_FALSE(stack.maybePop());
}

TEST(RouteStackTest, PushPopReplaceAndPopUntilTellObserversInOrder) {
  RouteStack stack("Home");
  Recorder recorder;
  stack.addObserver(&recorder);
  stack.pushNamed("/read_device");
  // The replacement first pops /read_device and then pushes /device_view, so the observer gets a
  // pop line and a push line, both naming "/" as the neighbour.
  stack.pushReplacementNamed("/device_view", {std::string("connector"), 3});
  stack.pushNamed("/mid_report");
  EXPECT_EQ(stack.routeNames(), (std::vector<std::string>{"/", "/device_view", "/mid_report"}));
  EXPECT_TRUE(stack.top()->arguments.empty());
  EXPECT_EQ(std::any_cast<int>(stack.routes()[1].arguments[1]), 3);
  stack.popUntilNamed("/");
  EXPECT_EQ(stack.routeNames(), std::vector<std::string>{"/"});
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"push /read_device over /", "pop /read_device to /",
                                                      "push /device_view over /", "push /mid_report over /device_view",
                                                      "pop /mid_report to /device_view", "pop /device_view to /"}));
  // The recorder is destroyed before the stack, which was given its bare address, so it is taken
  // off first.
  stack.removeObserver(&recorder);
}

TEST(RouteStackTest, ThePushFutureCompletesWhenTheRouteLeaves) {
  RouteStack stack("Home");
  auto closed = stack.pushNamed("/device_view");
  test::drainEvents();
  EXPECT_FALSE(closed.isCompleted());
  stack.pushNamed("/live_trend");
  // This removes /live_trend only. The future belongs to the /device_view route underneath, so it
  // stays open until the second pop.
  stack.pop();
  EXPECT_FALSE(closed.isCompleted());
  stack.pop();
  EXPECT_TRUE(closed.isCompleted());
}

TEST(RouteStackTest, AnUnnamedRouteIsRefused) {
  RouteStack stack("Home");
  // The future comes back already completed, so a caller that awaits it does not hang on a route
  // that was never added.
  auto refused = stack.pushNamed("");
  EXPECT_TRUE(refused.isCompleted());
  EXPECT_EQ(stack.routeNames(), std::vector<std::string>{"/"});
}

TEST(RouteStackTest, ABackActionRespectsTheRoutesVetoAPlainPopDoesNot) {
  RouteStack stack("Home");
  stack.pushNamed("/workflow");
  const_cast<Route&>(*stack.top()).canPop = [] { return false; };
  EXPECT_FALSE(stack.maybePop());
  EXPECT_EQ(stack.routeNames().size(), 2u);
  EXPECT_TRUE(stack.pop());
}

}  // namespace
}  // namespace halvex::ui
