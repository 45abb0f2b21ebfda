/*
 * Gives the scanner tests a catalogue to write into and two ways to read it back: a recursive walk
 * through the database's reading calls, keyed by relative path, and an SQL dump of whole table
 * rows. A test calls NewCatalogue first, then lets PrepareWalk tie the parameters to it before
 * scanning. The dump uses the open database's own context and transaction.
 */
#include "ScanFixture.h"

#include "catalogue/QORBContext.h"
#include "support/TestSupport.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quorbis {

namespace ScanFixture {

namespace {

const char kTag[] = "{6A0E3F7B-1E3C-4E58-9C77-2F1B47D0C0A1}";

// Walks depth first and passes the path on as the prefix: "sub" hands down "sub/", so its child is
// kept as "sub/notes.nfo".
void CollectBelow(TQORBDatabase &database, std::int32_t id, const QString &prefix,
                  std::map<QString, StoredEntry> &entries)
{
    TQORBFileList children;
    database.ReadChildren(id, children);
    for (const auto &child : children) {
        database.ReadNotes(*child);
        const QString path = prefix + child->Name;
        entries[path] = {child->ID, child->Attributes, child->FileSize, child->Modified,
                         child->Properties, child->AttachType};
        CollectBelow(database, child->ID, path + QLatin1Char('/'), entries);
    }
}

// Hex digits can form neither the word NULL nor the bar that separates columns, so a NULL, an
// empty value and any bytes stay distinct.
QString Column(TQORBContext &context, const EngineStatement &row, int column, bool blob)
{
    if (row.IsNull(column))
        return QStringLiteral("NULL");
    if (blob)
        return QString::fromLatin1(context.GetBlob(row.Blob(column)).toHex());
    return QString::fromLatin1(row.Text(column).toHex());
}

} // namespace

std::unique_ptr<TQORBDatabase> NewCatalogue(const QString &name)
{
    const QString file = TestSupport::NewFolder(name) + QStringLiteral("/") + name + QStringLiteral(".qrb");
    EXPECT_TRUE(TQORBDatabase::CreateDatabase(file));
    auto database = std::make_unique<TQORBDatabase>();
    EXPECT_TRUE(database->Open(file));
    return database;
}

std::map<QString, StoredEntry> Catalogued(TQORBDatabase &database, std::int32_t id)
{
    std::map<QString, StoredEntry> entries;
    CollectBelow(database, id, QString(), entries);
    return entries;
}

QStringList Paths(const std::map<QString, StoredEntry> &entries)
{
    QStringList paths;
    for (const auto &[path, stored] : entries)
        paths << path;
    return paths;
}

QStringList DumpRows(TQORBDatabase &database)
{
    TQORBContext &context = *database.Context();
    EngineStatement select;
    // Every column as text so that NULL and empty, and every byte, are compared.
    EXPECT_TRUE(select.Prepare(context.Database(), context.Transaction(),
                               "SELECT CAST(ID AS VARCHAR(20)), CAST(ParentID AS VARCHAR(20)), "
                               "CAST(Attributes AS VARCHAR(20)), CAST(Created AS VARCHAR(40)), "
                               "CAST(Modified AS VARCHAR(40)), CAST(Accessed AS VARCHAR(40)), "
                               "CAST(FileSize AS VARCHAR(30)), Name, AttachType, "
                               "Comment, Properties, Attach FROM TBL_ENTRIES ORDER BY ID",
                               kTag));
    EXPECT_TRUE(select.Execute(context.Transaction(), kTag));
    QStringList rows;
    while (select.Fetch(kTag)) {
        QStringList columns;
        // The bound and the switch at 9 follow the select list: twelve columns, the last three of
        // them blobs.
        for (int column = 0; column < 12; ++column)
            columns << Column(context, select, column, column >= 9);
        rows << columns.join(QLatin1Char('|'));
    }
    return rows;
}

std::int32_t PrepareWalk(TQORBDatabase &database, TScanningParams &params, const QString &folder)
{
    params.Database = &database;
    // A slash is added only where none ends the path, so both ways of writing the folder give the
    // same root.
    params.RootPath = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    params.RootID = database.CreateEntry(0);
    return params.RootID;
}

void SetFileTime(const QString &path, std::int64_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    // A link is stamped itself, not its target. A failure ends this helper only, and the caller
    // runs on.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace ScanFixture

} // namespace quorbis
