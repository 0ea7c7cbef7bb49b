// Result<T, E>: which results report success, and what they carry.

#include "pc/result.h"
#include "pc/xms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using pc::Result;
using pc::XmsError;

TEST(Result, AValueIsSuccessAndAnErrorIsNot) {
    const Result<int, XmsError> value = 7;
    EXPECT_TRUE(value.ok());
    EXPECT_EQ(*value, 7);
    // A success can be asked for its error too and answers None, so a caller may compare error()
    // without testing ok() first.
    EXPECT_EQ(value.error(), XmsError::None);
    EXPECT_TRUE(value == 7);
    EXPECT_FALSE(value == 8);

    const Result<int, XmsError> failed = XmsError::OutOfHandles;
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), XmsError::OutOfHandles);
    // Zero is what an int set to its default would hold, so the comparison has to look at success
    // before it looks at the value.
    EXPECT_FALSE(failed == 0) << "a failure equals no value";
    EXPECT_EQ(failed.value_or(-1), -1);
}

TEST(Result, WithoutAValueAnEnumsNoneIsSuccess) {
    struct Case {
        XmsError given;
        bool ok;
    };
    const Case cases[] = {
        {XmsError::None, true},
        {XmsError::OutOfMemory, false},
        {XmsError::InvalidLength, false},
    };
    for (const Case& c : cases) {
        // With no value to tell success by, the code itself decides, and error() hands it back
        // unchanged in both outcomes.
        const Result<void, XmsError> r = c.given;
        EXPECT_EQ(r.ok(), c.ok) << int(c.given);
        EXPECT_EQ(r.error(), c.given) << int(c.given);
    }
    const Result<void, XmsError> nothing;
    EXPECT_TRUE(nothing.ok());
}

TEST(Result, AMessageIsAlwaysAFailureAndValuesMoveOut) {
    // A string has no counterpart to an enum's None, so even an empty one counts as an error.
    const Result<void, std::string> empty_message = std::string{};
    EXPECT_FALSE(empty_message.ok()) << "only a value-less default is success";

    Result<std::unique_ptr<int>, std::string> owned = std::make_unique<int>(5);
    ASSERT_TRUE(owned);
    // The pointer is moved out of the result itself; a unique_ptr cannot be copied.
    std::unique_ptr<int> taken = std::move(*owned);
    EXPECT_EQ(*taken, 5);

    const Result<std::unique_ptr<int>, std::string> refused = std::string("no terminal");
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error(), "no terminal");
}

} // namespace
