/*
 * Writes text, a number, flags, bytes and a date under one key, lets that store go out of scope
 * and reads them back through a second, read-only store.
 */
#include "shell/SettingsStore.h"

#include <gtest/gtest.h>

using namespace quorbis;

namespace {

TEST(SettingsStoreTest, EveryValueTypeRoundTrips)
{
    {
        SettingsStore store(QStringLiteral("Lists\\Folders"));
        store.WriteString(QStringLiteral("Text"), QStringLiteral("Grüße, \"quoted\""));
        // The smallest 32-bit integer, written as a difference because 2147483648 alone does not
        // fit an int.
        store.WriteInteger(QStringLiteral("Int"), -2147483647 - 1);
        store.WriteBool(QStringLiteral("On"), true);
        store.WriteBool(QStringLiteral("Off"), false);
        // The length is given because the data starts with a zero byte, which would otherwise end
        // it.
        store.WriteBinary(QStringLiteral("Bytes"), QByteArray("\0\1\2\xff", 4));
        store.WriteDateTime(QStringLiteral("When"), 45123.5);
    }
    const SettingsStore store(QStringLiteral("Lists\\Folders"), SettingsStore::Mode::ReadOnly);
    EXPECT_EQ(store.ReadString(QStringLiteral("Text")), QStringLiteral("Grüße, \"quoted\""));
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Int")), -2147483647 - 1);
    EXPECT_TRUE(store.ReadBool(QStringLiteral("On")));
    // The default is true, so false can come only from the stored value.
    EXPECT_FALSE(store.ReadBool(QStringLiteral("Off"), true));
    EXPECT_EQ(store.ReadString(QStringLiteral("On")), QStringLiteral("1"));
    EXPECT_EQ(store.ReadBinary(QStringLiteral("Bytes")), QByteArray("\0\1\2\xff", 4));
    EXPECT_EQ(store.ReadDateTime(QStringLiteral("When")), 45123.5);
    EXPECT_EQ(store.ReadInteger(QStringLiteral("Missing"), 7), 7);
    EXPECT_EQ(store.ReadDateTime(QStringLiteral("Text"), -1), -1); // not 8 bytes
    EXPECT_TRUE(store.ValueNames().contains(QStringLiteral("When")));
    EXPECT_TRUE(SettingsStore(QStringLiteral("Lists")).SubkeyNames().contains(QStringLiteral("Folders")));
}

} // namespace
