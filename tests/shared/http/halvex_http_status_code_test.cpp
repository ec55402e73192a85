/*
 * Checks the mapping between numeric HTTP codes and enum members, along with their reason phrases
 * and the set of codes treated as transient. Numbers without a member, zero and negatives
 * included, become unknown.
 */
#include <gtest/gtest.h>

#include "shared/http/halvex_http_status_code.h"

namespace halvex {
namespace {

using S = HalvexHttpStatusCode;

TEST(HalvexHttpStatusCodeTest, FromValueAndTransience) {
  // Transience does not follow the code's class: 405 and 409 count as transient, 500 and 505 do
  // not.
  struct Case {
    int value;
    S status;
    const char* reason;
    bool transient;
  } cases[] = {
      {200, S::ok, "OK", false},
      {304, S::notModified, "Not Modified", false},
      {405, S::methodNotAllowed, "Method Not Allowed", true},
      {409, S::conflict, "Conflict", true},
      {418, S::unknown, "Unknown", false},
      {423, S::locked, "Locked", true},
      {429, S::tooManyRequests, "Too Many Requests", true},
      {500, S::internalServerError, "Internal Server Error", false},
      {503, S::serviceUnavailable, "Service Unavailable", true},
      {505, S::httpVersionNotSupported, "HTTP Version Not Supported", false},
      {0, S::unknown, "Unknown", false},
      {-1, S::unknown, "Unknown", false},
  };
  for (const auto& c : cases) {
    const S status = http_status::fromValue(c.value);
    EXPECT_EQ(status, c.status) << c.value;
    EXPECT_EQ(http_status::reasonPhrase(status), c.reason) << c.value;
    EXPECT_EQ(http_status::isTransient(status), c.transient) << c.value;
  }
}

TEST(HalvexHttpStatusCodeTest, EveryListedCodeMapsBackToItsMember) {
  // Walks the members by position, not by HTTP number. This relies on them being numbered from 0
  // without gaps and on httpVersionNotSupported being last; a member added behind it would go
  // untested.
  for (int i = 0; i <= static_cast<int>(S::httpVersionNotSupported); ++i) {
    const auto status = static_cast<S>(i);
    EXPECT_EQ(http_status::fromValue(http_status::code(status)), status) << http_status::reasonPhrase(status);
  }
  EXPECT_EQ(http_status::code(S::unknown), -1);
}

TEST(HalvexHttpStatusCodeTest, TransientCodesInTheirOrder) {
  // Arrays compare element by element, so reordering the list fails this check too.
  EXPECT_EQ(http_status::transientErrorCodes,
            (std::array<S, 5>{S::conflict, S::locked, S::tooManyRequests, S::methodNotAllowed, S::serviceUnavailable}));
}

}  // namespace
}  // namespace halvex
