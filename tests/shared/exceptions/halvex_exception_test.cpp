/*
 * Pins down how exceptions compare and print, and how the two result types tell success from
 * failure. Exceptions are equal when type and message agree; the root cause shows up only in the
 * text form. For results the success flag decides, not whether a value is present.
 */
#include <gtest/gtest.h>

#include "shared/results/result.h"
#include "shared/exceptions/halvex_exception.h"

namespace halvex {
namespace {

// Two subclasses that add nothing, so with equal messages only their type can tell them apart.
class GatewayGone : public HalvexException {
  using HalvexException::HalvexException;
};
class TagLost : public HalvexException {
  using HalvexException::HalvexException;
};

TEST(HalvexExceptionTest, EqualityIsTypeAndMessageNotRootCause) {
  auto causeA = std::make_exception_ptr(std::runtime_error("a"));
  auto causeB = std::make_exception_ptr(std::runtime_error("b"));
  EXPECT_EQ(GatewayGone("x", causeA), GatewayGone("x", causeB));
  // Equal objects need equal hashes, so the hash has to leave out the root cause as well.
  EXPECT_EQ(GatewayGone("x").hash(), GatewayGone("x", causeA).hash());
  EXPECT_FALSE(GatewayGone("x") == TagLost("x"));
  EXPECT_FALSE(GatewayGone("x") == GatewayGone("y"));
}

TEST(HalvexExceptionTest, TextFormNamesTypeMessageAndRootCause) {
  auto cause = std::make_exception_ptr(TagLost("gone"));
  // The cause is printed by the same rule, nested inside, until an exception without a cause ends
  // the chain with null.
  EXPECT_EQ(GatewayGone("port closed", cause).toString(),
            "GatewayGone(message: port closed, rootCause: TagLost(message: gone, rootCause: null))");
  EXPECT_EQ(UnrecoverableError("start-up failed").toString(),
            "UnrecoverableError(message: start-up failed, previousError: null)");
}

TEST(ResultTest, SuccessAndErrorAreExclusive) {
  auto ok = Result<int, std::string>::success();
  EXPECT_TRUE(ok.isSuccess());
  EXPECT_FALSE(ok.successResponse().has_value());
  auto err = Result<int, std::string>::error("bad");
  EXPECT_TRUE(err.isError());
  EXPECT_EQ(err.errorResponse(), "bad");
  EXPECT_FALSE(err.successResponse().has_value());
}

TEST(ResultTest, PotentialResultFlags) {
  auto none = PotentialResult<int>::error();
  EXPECT_FALSE(none.isSuccess());
  EXPECT_FALSE(none.value().has_value());
  // The value is empty here just as after error(), so a caller has to ask isSuccess() to tell the
  // two apart.
  auto emptySuccess = PotentialResult<int>::success(std::nullopt);
  EXPECT_TRUE(emptySuccess.isSuccess());
  EXPECT_FALSE(emptySuccess.value().has_value());
}

}  // namespace
}  // namespace halvex

namespace halvex {
namespace {

TEST(ResultTest, TextFormShowsBothSides) {
  // The extra parentheses keep the macro from splitting its arguments at the comma in the template
  // list.
  EXPECT_EQ((Result<int, std::string>::success(7).toString()), "Result{successResponse: 7, errorResponse: null}");
  EXPECT_EQ((Result<int, std::string>::error("offline").toString()),
            "Result{successResponse: null, errorResponse: offline}");
  EXPECT_EQ((Result<bool, GatewayGone>::error(GatewayGone("lost")).toString()),
            "Result{successResponse: null, errorResponse: GatewayGone(message: lost, rootCause: null)}");
}

}  // namespace
}  // namespace halvex
