/*
 * Checks that a file name held as raw bytes can be turned into readable text and back without
 * losing a byte, for valid and invalid UTF-8 alike.
 */
#include "scanning/engine/DiskName.h"

#include <gtest/gtest.h>

using namespace quorbis;

namespace {

TEST(DiskName, RawNamesRoundTripThroughTheirEscapedForm)
{
    struct Case {
        QByteArray raw;
        bool valid;
        QString escaped;
    };
    // The valid names here come out unchanged. In the invalid ones the bad bytes, the newline and
    // the "%" itself become "%XX": "100%\xff" gives 100%25%FF, so that unescaping can tell a real
    // "%" from an escape.
    const Case cases[] = {
        {"plain.txt", true, QStringLiteral("plain.txt")},
        {"Gr\xc3\xbc\xc3\x9f" "e.txt", true, QStringLiteral("Gr\u00fc\u00dfe.txt")},
        {"caf\xe9.txt", false, QStringLiteral("caf%E9.txt")},
        {"100%\xff", false, QStringLiteral("100%25%FF")},
        {"a\nb\xfe", false, QStringLiteral("a%0Ab%FE")},
        {"\xc0\xaf", false, QStringLiteral("%C0%AF")},                 // overlong "/"
        {"\xed\xa0\x80", false, QStringLiteral("%ED%A0%80")},          // a surrogate
        {"\xe2\x82", false, QStringLiteral("%E2%82")},                 // cut sequence
        {"\xf0\x9f\x98\x80!", true, QStringLiteral("\U0001F600!")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(IsValidUtf8(c.raw), c.valid) << c.raw.toHex().toStdString();
        EXPECT_EQ(EscapeRawName(c.raw), c.escaped) << c.raw.toHex().toStdString();
        EXPECT_EQ(UnescapeRawName(EscapeRawName(c.raw)), c.raw) << c.raw.toHex().toStdString();
    }
    // A "%" that starts no escape stays itself.
    EXPECT_EQ(UnescapeRawName(QStringLiteral("50%x%4")), QByteArray("50%x%4"));
}

} // namespace
