/*
 * Checks Result's value and failure paths for int, std::string and void.
 */
#include "base/result.hpp"

#include <gtest/gtest.h>

TEST(Result, CarriesAValueOrTheFailureText) {
    base::Result<int> good = 7;
    base::Result<int> bad = base::Error{"no"};
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value(), 7);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "no");
    EXPECT_NE(good, bad);
    // A string value and a string failure never mix up.
    base::Result<std::string> text = std::string("value");
    EXPECT_TRUE(text.ok());
    // failure() builds the error alternative even when the text could be a value.
    EXPECT_FALSE(base::Result<std::string>::failure("value").ok());
    EXPECT_TRUE(base::Result<void>{}.ok());
    EXPECT_EQ(base::Result<void>::failure("gone").error(), "gone");
}
