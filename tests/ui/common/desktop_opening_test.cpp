/*
 * Checks that wrappable puts a zero-width space, an invisible place where a line may break, behind
 * each slash and underscore of a path and returns other text, the empty one included, unchanged.
 */
#include <gtest/gtest.h>

#include "ui/common/desktop_opening.h"

namespace halvex::ui {
namespace {

// A break goes after every "/" and "_" and nowhere else.
TEST(Wrappable, BreaksAfterEverySlashAndUnderscoreOnly) {
  const std::string zwsp = "\u200B";
  const struct {
    const char* path;
    std::string wrappable;
  } cases[] = {
      {"/home/ana/12345_Live_Trend.png",
       "/" + zwsp + "home/" + zwsp + "ana/" + zwsp + "12345_" + zwsp + "Live_" + zwsp + "Trend.png"},
      {"report-2026.pdf", "report-2026.pdf"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(wrappable(QString::fromUtf8(c.path)), c.wrappable) << c.path;
}

}  // namespace
}  // namespace halvex::ui
