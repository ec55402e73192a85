/*
 * Checks a view that builds its content from a subject's value. The builder logs each value it
 * gets, so the log shows the first build, one more for each set, and none after the view is gone.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "ui/feed/observing.h"

namespace halvex::ui {
namespace {

QString shown(const Observing<int>& view) { return static_cast<QLabel*>(view.content())->text(); }

TEST(ObservingTest, ShowsTheCurrentValueAgainOnEverySetAndLeavesTheSubjectWhenGone) {
  Subject<int> subject(3);
  std::vector<int> built;
  auto builder = [&](const int& value) {
    built.push_back(value);
    return new QLabel(QString::number(value));
  };
  {
    Observing<int> view(subject, builder);
    EXPECT_EQ(shown(view), "3");
    EXPECT_EQ(subject.observerCount(), 1u);
    subject.setData(4);
    subject.setData(4);  // every set rebuilds, also with the same value
    EXPECT_EQ(shown(view), "4");
    EXPECT_EQ(view.findChildren<QLabel*>().size(), 1u) << "the old content is out at once";
  }
  EXPECT_EQ(subject.observerCount(), 0u);
  // Nobody observes any more, so the 5 must not turn up in the log.
  subject.setData(5);
  EXPECT_EQ(built, (std::vector<int>{3, 4, 4}));
}

}  // namespace
}  // namespace halvex::ui
