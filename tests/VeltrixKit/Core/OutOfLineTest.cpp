// A value kept on the heap copies and compares as the value itself.

#include "VeltrixKit/Core/OutOfLine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using veltrix::OutOfLine;

TEST(OutOfLine, ACopyIsItsOwnValueAndComparesByValue) {
    OutOfLine<std::string> original(std::string("a record of some length"));
    OutOfLine<std::string> copy = original;
    EXPECT_NE(&*copy, &*original);
    EXPECT_EQ(copy, original);
    *copy += " changed";
    EXPECT_EQ(*original, "a record of some length");
    EXPECT_NE(copy, original);
    copy = original;
    EXPECT_EQ(copy, original);

    OutOfLine<std::string> taken = std::move(copy);
    EXPECT_EQ(taken, original);
    EXPECT_NE(copy, original);  // moved from: empty, equal only to another empty one
    const OutOfLine<std::string> emptyCopy = copy;
    EXPECT_EQ(emptyCopy, copy);
}

}  // namespace
