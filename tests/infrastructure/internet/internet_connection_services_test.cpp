/*
 * Checks that the internet service passes on its checker's answer unchanged and is registered so
 * that each request gets a new object.
 */
#include <gtest/gtest.h>

#include "infrastructure/internet/internet_connection_services.h"
#include "support/event_loop.h"

namespace halvex {
namespace {

// Gives one fixed answer and counts the questions, which is how a cached answer would be noticed.
class FixedChecker final : public ConnectivityChecker {
public:
  explicit FixedChecker(bool connected) : connected_(connected) {}
  QCoro::Task<bool> hasConnection() override {
    ++asked;
    co_return connected_;
  }
  int asked = 0;

private:
  bool connected_;
};

TEST(InternetConnectionServicesTest, AnswersWhatThePlatformCheckerSays) {
  for (bool connected : {true, false}) {
    auto checker = std::make_shared<FixedChecker>(connected);
    InternetConnectionServicesImpl services(checker);
    EXPECT_EQ(test::runTask(services.isConnected()), connected);
    EXPECT_EQ(test::runTask(services.isConnected()), connected);
    EXPECT_EQ(checker->asked, 2) << "asks anew each time, keeps no answer";
  }
}

TEST(InternetConnectionServicesTest, RegisteredAsTransient) {
  ioc::ServiceCollection services;
  addInternetConnectionServices(services);
  auto locator = services.buildServiceLocator();
  // Both pointers live until the comparison is done, so different addresses really mean two
  // objects.
  EXPECT_NE(locator->get<InternetConnectionServices>(), locator->get<InternetConnectionServices>());
}

}  // namespace
}  // namespace halvex
