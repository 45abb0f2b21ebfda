#pragma once
// A fresh catalogue per test, created by the real engine, and the error log.

#include "catalogue/QORBDatabase.h"
#include "shell/AppPaths.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace quorbis {

inline QByteArray ErrorLog()
{
    return TestSupport::ReadFile(AppPaths::WritableFile(QStringLiteral("errorlog.tmp")));
}

// The number of report entries (each ends with its tag) in a log text.
inline int ReportCount(const QByteArray &log)
{
    static const QRegularExpression tag(QStringLiteral("\\{[0-9A-F-]{36}\\}\r\n\r\n"));
    return static_cast<int>(QString::fromLatin1(log).count(tag));
}

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_file = TestSupport::NewFolder(QStringLiteral("cat")) + QStringLiteral("/test.qrb");
        ASSERT_TRUE(TQORBDatabase::CreateDatabase(m_file));
        ASSERT_TRUE(m_db.Open(m_file));
        m_logAtStart = ErrorLog();
    }

    // Report entries written since the test began.
    int NewReports() const { return ReportCount(ErrorLog().mid(m_logAtStart.size())); }
    QByteArray NewLog() const { return ErrorLog().mid(m_logAtStart.size()); }

    // A new entry under parent with the given name and attributes, written.
    std::int32_t AddEntry(std::int32_t parent, const QString &name,
                          std::uint32_t attributes = faNormal, const QString &properties = {})
    {
        FilePtr file = TQORBFile::Acquire(m_db.CreateEntry(parent));
        file->Name = name;
        file->Attributes = attributes;
        file->Properties = properties;
        m_db.WriteEntry(*file);
        m_db.WriteNotes(*file);
        return file->ID;
    }

    QString m_file;
    TQORBDatabase m_db;
    QByteArray m_logAtStart;
};

} // namespace quorbis
