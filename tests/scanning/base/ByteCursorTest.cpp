/*
 * Checks that a cursor over a byte array reads both byte orders, and that a read past the end
 * returns zero and leaves the cursor failed.
 */
#include "scanning/ByteCursor.h"

#include <gtest/gtest.h>

using namespace quorbis;

namespace {

TEST(ByteCursorTest, ReadsBothByteOrdersAndFailsPastTheEnd)
{
    const QByteArray bytes("\x01\x02\x03\x04\x05\x06\x07", 7);
    ByteCursor cursor(bytes);
    EXPECT_EQ(cursor.U16LE(), 0x0201);
    EXPECT_EQ(cursor.U32BE(), 0x03040506u);
    EXPECT_TRUE(cursor.Ok());
    EXPECT_EQ(cursor.U16LE(), 0); // one byte left
    EXPECT_FALSE(cursor.Ok());
    EXPECT_EQ(cursor.U8(), 0); // stays failed
    EXPECT_EQ(cursor.Remaining(), 0);
}

TEST(ByteCursorTest, SeekSkipAndStrings)
{
    const QByteArray bytes("abc\0def", 7);
    ByteCursor cursor(bytes);
    EXPECT_EQ(cursor.ZString(), QByteArray("abc"));
    // The position is 4, not 3, because the terminator is consumed as well.
    EXPECT_EQ(cursor.Pos(), 4);
    EXPECT_TRUE(cursor.ZString().isEmpty());
    EXPECT_FALSE(cursor.Ok()); // no terminator
    ByteCursor second(bytes);
    EXPECT_FALSE(second.Skip(8));
    ByteCursor third(bytes);
    EXPECT_TRUE(third.Seek(7));
    EXPECT_TRUE(third.AtEnd());
    // PeekAt counts from the start of the data, not from the cursor: 5 + 3 = 8 exceeds the 7
    // bytes, 4 + 3 just fits.
    EXPECT_TRUE(third.PeekAt(5, 3).isEmpty());
    EXPECT_EQ(third.PeekAt(4, 3), QByteArrayView("def"));
}

} // namespace
