/*
 * Checks which USB screens let a back action leave them, with a NavigatorView on a RouteStack and
 * the pages shown in the window of a UsbOnSimulator. ReadRoute puts "/read_device" on the stack
 * and builds its page through a callback, so each test decides what the route holds. One test
 * clicks the arrow in the gateway discovery's header, the other calls maybePop() on four status
 * pages, and both then look at the route names left on the stack.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "device_communication/device/exceptions/device_communication_exception.h"
#include "halvex_ui_library/buttons/halvex_button.h"
#include "ui/navigation/navigator_view.h"
#include "ui/usb/discover_usb_gateways.h"
#include "ui/usb/usb_flow_pages.h"
#include "ui/usb/usb_workflow.h"
#include "usb_fixture.h"

namespace halvex::ui {
namespace {

// A home tab whose "/read_device" route shows the page the test builds.
struct ReadRoute {
  explicit ReadRoute(std::function<QWidget*()> page) : build(std::move(page)) {
    // The route is pushed before the view exists, so the view finds it on top when it is built.
    // The page callback goes through this, so a ReadRoute has to stay where it was made.
    stack.pushNamed("/read_device");
    navigator = new NavigatorView(stack, [this](const std::string& name, const RouteArguments&) -> QWidget* {
      return name == "/read_device" ? build() : new QWidget;
    });
  }
  ~ReadRoute() { delete navigator.data(); }  // before the stack it shows
  std::function<QWidget*()> build;
  RouteStack stack{"home"};
  // The simulator's window becomes the parent in show(); the QPointer turns null if the window
  // deletes the view first, and deleting null does nothing.
  QPointer<NavigatorView> navigator;
};

TEST(UsbBackActions, TheBackArrowOfTheHomeTabsGatewayDiscoveryPopsItsRoute) {
  test::UsbOnSimulator sim;
  const auto screens = usbDiscoveryScreens(sim.context(), sim.services());
  ReadRoute route([&] { return screens.gateways(UsbGatewayDiscoveryOptions{true, nullptr, nullptr}); });
  sim.show(route.navigator.data());
  QWidget* top = route.navigator->topPage();
  // The gateway page may be the route's widget itself or lie inside a wrapper.
  auto* page = qobject_cast<DiscoverUsbGateways*>(top) ? qobject_cast<DiscoverUsbGateways*>(top) : top->findChild<DiscoverUsbGateways*>();
  ASSERT_TRUE(page);
  auto* header = page->findChild<QWidget*>("backButtonHeader");
  ASSERT_TRUE(header);
  auto* back = header->findChild<ui_library::HalvexButton*>();
  ASSERT_TRUE(back);
  QTest::mouseClick(back, Qt::LeftButton);
  test::drainEvents();
  EXPECT_EQ(route.stack.routeNames(), std::vector<std::string>{"/"});
}

// Loading and success pages are protected from a back action; paused and failed pages are not.
TEST(UsbBackActions, ABackActionLeavesOnlyPausedAndFailedStatusPages) {
  test::UsbOnSimulator sim;
  const auto context = sim.context();
  const struct {
    const char* page;
    std::function<QWidget*()> build;
    bool pops;
  } cases[] = {
      {"loading", [&] { return new UsbWorkflowLoadingStatus(context, false, false, "Reading", "", [] {}, false); }, false},
      {"connected", [&] { return new UsbWorkflowConnectedStatus(context, false, false, "Done", ""); }, false},
      {"paused", [&] { return new UsbWorkflowPausedStatus(context, false, false, "Paused", "", {}, {}, {}); }, true},
      {"error",
       [&] {
         return new UsbWorkflowErrorStatus(context, false, false, "Failed", {}, {}, {}, std::nullopt,
                                           std::make_exception_ptr(GeneralDeviceCommunicationException()));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    ReadRoute route([&] {
      auto* page = new QWidget;
      auto* layout = new QVBoxLayout(page);
      layout->addWidget(c.build());
      return page;
    });
    sim.show(route.navigator.data());
    EXPECT_EQ(route.stack.maybePop(), c.pops);
    // Two names are the root and "/read_device"; one is the root alone after a pop.
    EXPECT_EQ(route.stack.routeNames().size(), c.pops ? 1u : 2u);
  }
}

}  // namespace
}  // namespace halvex::ui
