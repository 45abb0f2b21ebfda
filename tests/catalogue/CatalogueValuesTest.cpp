// Named values and the catalogue password.

#include "CatalogueFixture.h"

using namespace quorbis;

TEST_F(CatalogueTest, ValuesKeepOneRowPerNameAndCutTheirText)
{
    QByteArray blob("stale");
    EXPECT_EQ(m_db.ReadValue(QStringLiteral("NEVER_WRITTEN"), &blob), QString());
    EXPECT_TRUE(blob.isEmpty());

    const QByteArray bytes("\x00\x01\xff bookmarks", 14);
    m_db.WriteValue(QStringLiteral("DB_BOOKMARKS_LIST"), &bytes, QStringLiteral("first"));
    m_db.WriteValue(QStringLiteral("DB_BOOKMARKS_LIST"), &bytes, QString(250, QLatin1Char('v')));
    EXPECT_EQ(m_db.ReadValue(QStringLiteral("DB_BOOKMARKS_LIST"), &blob),
              QString(200, QLatin1Char('v')));
    EXPECT_EQ(blob, bytes);

    // Without bytes the blob becomes NULL; a multi-byte text is cut on a character.
    m_db.WriteValue(QStringLiteral("DB_BOOKMARKS_LIST"), nullptr, QString(150, QChar(0x00FC)));
    EXPECT_EQ(m_db.ReadValue(QStringLiteral("DB_BOOKMARKS_LIST"), &blob),
              QString(100, QChar(0x00FC)));
    EXPECT_TRUE(blob.isEmpty());
    EXPECT_EQ(NewReports(), 0);
}

TEST_F(CatalogueTest, ValueTextEndsAtANul)
{
    m_db.WriteValue(QStringLiteral("X"), nullptr, QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
    EXPECT_EQ(m_db.ReadValue(QStringLiteral("X")), QStringLiteral("ab"));
}

TEST_F(CatalogueTest, PasswordProtectsTheNextOpen)
{
    EXPECT_TRUE(m_db.CheckPassword(QString())) << "no password: anything goes";
    m_db.SetPassword(QStringLiteral("a"));
    const QString stored = m_db.ReadValue(QStringLiteral("DB_PASSWORD"));
    EXPECT_EQ(stored.size(), 24);
    EXPECT_TRUE(stored.endsWith(QStringLiteral("==")));
    EXPECT_EQ(stored, QStringLiteral("DMF1ucDxtqgxw5niaXcmYQ==")); // MD5("a") in base64
    m_db.Close();

    struct Case {
        QString given;
        bool opens;
    };
    const Case cases[] = {{QStringLiteral("a"), true},
                          {QStringLiteral("A"), false},
                          {QString(), false}};
    for (const Case &c : cases) {
        int asked = 0;
        m_db.SetPasswordRequest([&](const QString &fileName, QString &password) {
            ++asked;
            EXPECT_EQ(fileName, m_file);
            password = c.given;
            return true;
        });
        EXPECT_EQ(m_db.Open(m_file), c.opens) << c.given.toStdString();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(m_db.IsOpen(), c.opens);
    }

    // A cancelled request counts as "".
    m_db.SetPasswordRequest([](const QString &, QString &password) {
        password = QStringLiteral("a");
        return false;
    });
    EXPECT_FALSE(m_db.Open(m_file));

    // An empty password removes the protection: no question any more.
    m_db.SetPasswordRequest([](const QString &, QString &password) {
        password = QStringLiteral("a");
        return true;
    });
    ASSERT_TRUE(m_db.Open(m_file));
    m_db.SetPassword(QString());
    m_db.Close();
    m_db.SetPasswordRequest([](const QString &, QString &) {
        ADD_FAILURE() << "asked for a password";
        return false;
    });
    EXPECT_TRUE(m_db.Open(m_file));
    EXPECT_EQ(m_db.ReadValue(QStringLiteral("DB_PASSWORD")), QString());
}
