// Named values and the catalogue password.

#include "CatalogueFixture.h"

using namespace quorbis;

TEST_F(CatalogueTest, ValuesKeepOneRowPerNameAndCutTheirText)
{
    // The buffer starts filled on purpose: a read of a name that has no row must empty it, and one
    // left untouched would still show "stale".
    QByteArray blob("stale");
    EXPECT_EQ(m_db.ReadValue(QStringLiteral("NEVER_WRITTEN"), &blob), QString());
    EXPECT_TRUE(blob.isEmpty());

    // The length is given because the first byte is a NUL, where a constructor that measures the
    // string would stop. Three bytes, the ten characters of " bookmarks" and the literal's own
    // closing NUL make 14.
    const QByteArray bytes("\x00\x01\xff bookmarks", 14);
    m_db.WriteValue(QStringLiteral("DB_BOOKMARKS_LIST"), &bytes, QStringLiteral("first"));
    m_db.WriteValue(QStringLiteral("DB_BOOKMARKS_LIST"), &bytes, QString(250, QLatin1Char('v')));
    // 250 characters of one byte each come back as 200, and from the second write: it replaced the
    // first row's text.
    EXPECT_EQ(m_db.ReadValue(QStringLiteral("DB_BOOKMARKS_LIST"), &blob),
              QString(200, QLatin1Char('v')));
    EXPECT_EQ(blob, bytes);

    // Without bytes the blob becomes NULL; a multi-byte text is cut on a character.
    m_db.WriteValue(QStringLiteral("DB_BOOKMARKS_LIST"), nullptr, QString(150, QChar(0x00FC)));
    // The limit counts bytes: 150 characters at two bytes each in UTF-8 are 300, and the 200 that
    // fit hold 100 whole ones.
    EXPECT_EQ(m_db.ReadValue(QStringLiteral("DB_BOOKMARKS_LIST"), &blob),
              QString(100, QChar(0x00FC)));
    EXPECT_TRUE(blob.isEmpty());
    EXPECT_EQ(NewReports(), 0);
}

TEST_F(CatalogueTest, ValueTextEndsAtANul)
{
    // The QString itself is five characters long, the NUL among them, so the cut to "ab" happens
    // in the value's way through the catalogue.
    m_db.WriteValue(QStringLiteral("X"), nullptr, QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
    EXPECT_EQ(m_db.ReadValue(QStringLiteral("X")), QStringLiteral("ab"));
}

TEST_F(CatalogueTest, PasswordProtectsTheNextOpen)
{
    EXPECT_TRUE(m_db.CheckPassword(QString())) << "no password: anything goes";
    m_db.SetPassword(QStringLiteral("a"));
    const QString stored = m_db.ReadValue(QStringLiteral("DB_PASSWORD"));
    // An MD5 digest has 16 bytes. Base64 turns 15 of them into 20 characters and the last into
    // four more, two of which are padding: 24 characters ending in "==".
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
        // The callback holds references to asked and c, which live for one pass. It is replaced
        // before the next Open, either by the next pass or by the code after the loop.
        m_db.SetPasswordRequest([&](const QString &fileName, QString &password) {
            ++asked;
            EXPECT_EQ(fileName, m_file);
            password = c.given;
            return true;
        });
        EXPECT_EQ(m_db.Open(m_file), c.opens) << c.given.toStdString();
        // A wrong answer is not followed by a second question; the open simply fails.
        EXPECT_EQ(asked, 1);
        // The first case leaves m_db open and the next calls Open without a Close, so a refused
        // open must also give up the catalogue held before.
        EXPECT_EQ(m_db.IsOpen(), c.opens);
    }

    // A cancelled request counts as "".
    m_db.SetPasswordRequest([](const QString &, QString &password) {
        // The right password is handed over together with false, so the refusal can only come from
        // the return value.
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

TEST_F(CatalogueTest, EveryCommittedChangeMovesTheChangeCounter)
{
    const std::int32_t folder = AddEntry(0, QStringLiteral("folder"), faDirectory);
    const std::int32_t file = AddEntry(folder, QStringLiteral("file"));
    m_db.Commit();
    struct Case {
        const char *what;
        std::function<void()> change;
    };
    // The cases build on each other: file is renamed, annotated, given an attachment, moved and
    // then deleted, so a case that needs it has to stand before "delete".
    const Case cases[] = {
        {"create", [&] { m_db.CreateEntry(folder); }},
        {"write entry", [&] {
             FilePtr entry = TQORBFile::Acquire(file);
             ASSERT_TRUE(m_db.ReadEntry(*entry));
             entry->Name = QStringLiteral("renamed");
             m_db.WriteEntry(*entry);
         }},
        {"notes", [&] {
             FilePtr entry = TQORBFile::Acquire(file);
             entry->Comment = QStringLiteral("a comment");
             m_db.WriteNotes(*entry);
         }},
        {"attachment", [&] {
             FilePtr entry = TQORBFile::Acquire(file);
             entry->AttachType = atText;
             entry->AttachData = "cached text";
             m_db.WriteAttach(*entry);
         }},
        {"move", [&] { m_db.MoveEntry(file, 0); }},
        {"delete", [&] { m_db.DeleteEntry(file); }},
        {"value", [&] { m_db.WriteValue(QStringLiteral("DB_BOOKMARKS_LIST"), nullptr, QStringLiteral("x")); }},
        {"own statement", [&] { m_db.Tick(); }},
    };
    QString before = m_db.ChangeCount();
    EXPECT_FALSE(before.isEmpty());
    for (const Case &c : cases) {
        c.change();
        m_db.Commit();
        const QString after = m_db.ChangeCount();
        EXPECT_NE(after, before) << c.what;
        // The count is text whose part before the first '-' is a number. Comparing that part shows
        // a step of exactly one, where inequality alone would also pass for a jump.
        EXPECT_EQ(after.section(QLatin1Char('-'), 0, 0).toULongLong(),
                  before.section(QLatin1Char('-'), 0, 0).toULongLong() + 1)
            << c.what << ": once per transaction";
        before = after;
    }

    // Reads leave it; many writes in one transaction move it once.
    FilePtr entry = TQORBFile::Acquire(folder);
    m_db.ReadEntry(*entry);
    m_db.ReadNotes(*entry);
    m_db.Commit();
    EXPECT_EQ(m_db.ChangeCount(), before);
    for (int i = 0; i < 50; ++i)
        m_db.CreateEntry(folder);
    // Fifty created entries share this one commit, so the number may rise by one and not by fifty.
    m_db.Commit();
    EXPECT_EQ(m_db.ChangeCount().section(QLatin1Char('-'), 0, 0).toULongLong(),
              before.section(QLatin1Char('-'), 0, 0).toULongLong() + 1);

    // Closing commits the last change with its count; a read-only open sees it.
    before = m_db.ChangeCount();
    m_db.CreateEntry(folder);
    m_db.Close();
    ASSERT_TRUE(m_db.Open(m_file, TQORBDatabase::Access::ReadOnly));
    const QString reopened = m_db.ChangeCount();
    EXPECT_NE(reopened, before);
    // Nothing was changed in the read-only open, so a commit here must leave the count alone.
    m_db.Commit();
    EXPECT_EQ(m_db.ChangeCount(), reopened);
    EXPECT_EQ(NewReports(), 0) << NewLog().constData();
}
