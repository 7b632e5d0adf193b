/*
 * Checks that ASCII case mapping, of strings and single characters, changes letters only and
 * leaves digits, punctuation and the UTF-8 bytes of é alone.
 */
#include "text/ascii.hpp"

#include <gtest/gtest.h>

namespace morvane::text {
namespace {

TEST(AsciiCase, MapsOnlyAsciiLetters) {
    EXPECT_EQ(ascii_upper("order_Id-9 \xc3\xa9z"), "ORDER_ID-9 \xc3\xa9Z");
    EXPECT_EQ(ascii_lower("ORDER_iD@[`{ \xc3\x89Z"), "order_id@[`{ \xc3\x89z");
    EXPECT_EQ(ascii_upper('q'), 'Q');
    EXPECT_EQ(ascii_lower('@'), '@');
}

}  // namespace
}  // namespace morvane::text
