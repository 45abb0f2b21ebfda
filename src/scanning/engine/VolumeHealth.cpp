/*
 * Condenses a VerifyResult into one JSON object and stores it as the volume's health record.
 * ToJson puts the full count of each kind of problem beside a single, limited list of the problems
 * themselves. Save stamps the time, drops the records of entries that are gone, writes the new
 * record and commits, so whatever else is pending on the database is committed with it.
 */
#include "scanning/engine/VolumeHealth.h"

#include "catalogue/HealthRecord.h"
#include "catalogue/MarkedValueIds.h"
#include "catalogue/QORBDatabase.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace quorbis {

namespace {

// Enough to act on; a volume with more problems than this is better rescanned.
constexpr std::size_t kMostListed = 1000;

// The limit covers the list shared by all kinds, not each kind: with 990 missing and 50 added
// files, ten added ones are listed and nothing of the later kinds, while the counts still say 990
// and 50.
void AddProblems(QJsonArray &list, const std::vector<VerifyProblem> &problems, const QString &kind)
{
    for (const VerifyProblem &problem : problems) {
        if (static_cast<std::size_t>(list.size()) >= kMostListed)
            return;
        QJsonObject item{{QStringLiteral("kind"), kind}, {QStringLiteral("path"), problem.Path}};
        // A negative offset means that the problem has no position; 0 is a real one and is
        // written.
        if (problem.Offset >= 0)
            item.insert(QStringLiteral("offset"), static_cast<qint64>(problem.Offset));
        if (!problem.Detail.isEmpty())
            item.insert(QStringLiteral("detail"), problem.Detail);
        list.append(item);
    }
}

} // namespace

QJsonObject VolumeHealth::ToJson(const VerifyResult &result, const QString &when)
{
    QJsonArray problems;
    // The order of these calls decides what the limit cuts: unreadable files come last and are the
    // first to be left out.
    AddProblems(problems, result.Missing, QStringLiteral("missing"));
    AddProblems(problems, result.Added, QStringLiteral("added"));
    AddProblems(problems, result.Changed, QStringLiteral("changed"));
    AddProblems(problems, result.ContentChanged, QStringLiteral("content"));
    AddProblems(problems, result.Unreadable, QStringLiteral("unreadable"));
    auto count = [](const std::vector<VerifyProblem> &list) { return static_cast<qint64>(list.size()); };
    return QJsonObject{{QStringLiteral("verified"), when},
                       {QStringLiteral("folder"), result.Folder},
                       {QStringLiteral("completed"), result.Completed},
                       {QStringLiteral("checksums"), result.HasChecksums},
                       {QStringLiteral("files_read"), static_cast<qint64>(result.FilesRead)},
                       {QStringLiteral("files_compared"), static_cast<qint64>(result.FilesCompared)},
                       {QStringLiteral("missing"), count(result.Missing)},
                       {QStringLiteral("added"), count(result.Added)},
                       {QStringLiteral("changed"), count(result.Changed)},
                       {QStringLiteral("content_changed"), count(result.ContentChanged)},
                       {QStringLiteral("unreadable"), count(result.Unreadable)},
                       {QStringLiteral("problems"), problems},
                       {QStringLiteral("problems_cut"), problems.size() < result.ProblemCount()}};
}

void VolumeHealth::Save(TQORBDatabase &database, std::int32_t volumeId, const VerifyResult &result)
{
    // The format carries no zone, so a reader has to know that the time is UTC. The same text goes
    // into the blob as "verified" and beside it as the value's text.
    const QString when = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const QByteArray blob = QJsonDocument(ToJson(result, when)).toJson(QJsonDocument::Compact);
    // The records of volumes deleted since go with this one.
    DropValuesOfGoneEntries(database, HealthValuePrefix());
    database.WriteValue(HealthValueName(volumeId), &blob, when);
    database.Commit();
}

} // namespace quorbis
