/*
 * Creates a catalogue file in a test folder, opens it, and lets a test fill it one entry at a
 * time. Add returns the new entry's ID, which serves as the parent of later entries, so a tree is
 * built from the top down. Add itself doesn't commit: the caller does that through Database() once
 * its entries are in.
 */
#pragma once
// A small catalogue written through the real engine, with the awkward entries the
// search must tell apart.

#include "catalogue/QORBDatabase.h"
#include "shell/ShrUtils.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace quorbis {

// What one entry of the test tree holds besides its name.
struct TestEntry {
    // Not explicit and with a default for each argument, so callers can hand Add a short braced
    // list such as {faNormal, 4096} and give only the leading values.
    TestEntry(std::uint32_t attributes = faNormal, std::int64_t size = 0, DateTime modified = 0,
               QString comment = {}, QString properties = {}, char attachType = atNone,
               QByteArray attach = {})
        : Attributes(attributes), Size(size), Modified(modified), Comment(std::move(comment)),
          Properties(std::move(properties)), AttachType(attachType), Attach(std::move(attach))
    {
    }
    std::uint32_t Attributes;
    std::int64_t Size;
    DateTime Modified; // all three dates
    QString Comment;
    QString Properties;
    char AttachType;
    QByteArray Attach;
};

inline DateTime TestDate(int year, int month, int day, int hour = 0, int minute = 0,
                         int second = 0)
{
    DateTime value = 0;
    // A date that can't be encoded fails the running test but doesn't end it. ASSERT_TRUE won't
    // compile here, as it needs a function returning void.
    EXPECT_TRUE(TryEncodeDateTime(year, month, day, hour, minute, second, 0, value));
    return value;
}

class SearchTestCatalogue {
public:
    SearchTestCatalogue()
    {
        m_file = TestSupport::NewFolder(QStringLiteral("search")) + QStringLiteral("/test.qrb");
        EXPECT_TRUE(TQORBDatabase::CreateDatabase(m_file));
        EXPECT_TRUE(m_db.Open(m_file));
    }

    std::int32_t Add(std::int32_t parent, const QString &name, const TestEntry &entry = {})
    {
        FilePtr file = TQORBFile::Acquire(m_db.CreateEntry(parent));
        file->Name = name;
        file->Attributes = entry.Attributes;
        file->FileSize = entry.Size;
        file->Created = file->Modified = file->Accessed = entry.Modified;
        file->Comment = entry.Comment;
        file->Properties = entry.Properties;
        file->AttachType = entry.AttachType;
        file->AttachData = entry.Attach;
        // One entry takes three writes, and the fields are filled in above because each write is
        // given the same object.
        m_db.WriteEntry(*file);
        m_db.WriteNotes(*file);
        m_db.WriteAttach(*file);
        return file->ID;
    }

    std::int32_t AddFolder(std::int32_t parent, const QString &name)
    {
        return Add(parent, name, TestEntry{faDirectory});
    }

    TQORBDatabase &Database() { return m_db; }
    QString FileName() const { return m_file; }

private:
    QString m_file;
    TQORBDatabase m_db;
};

} // namespace quorbis
