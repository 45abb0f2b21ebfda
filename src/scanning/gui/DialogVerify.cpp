/*
 * Runs one check of a volume behind a modal dialog and tells the user how it went. Execute opens
 * the dialog, Launch hands the check to the catalogue's thread, and Report picks the message and
 * closes the dialog. The two threads meet only in m_outcome, which Launch empties before each run
 * and Report reads afterwards. The JobResult says how the run ended; whether problems were found
 * is a separate question, answered by the result itself.
 */
#include "scanning/gui/DialogVerify.h"

#include "catalogue/CatalogueOwner.h"
#include "shell/ErrorReport.h"
#include "shell/gui/FormHelpers.h"

#include <QMessageBox>

namespace quorbis {

namespace {

const char kTagExecute[] = "{D3F08B62-7A15-4C9E-B2D4-95E1A06C73F8}";
const CatalogueJobDialog::Shape kShape{"DialogVerify", "Verify volume", "Folders/Add.html",
                                       CatalogueJobDialog::FileRow::None, true, false, false, false};

// Problems shown per kind in the message; the health record keeps them all.
constexpr std::size_t kShownPerKind = 10;

// An empty kind gives an empty string, so SummaryText can append every kind without testing it.
// The heading carries the full count even when the list is cut: 13 problems give a heading with
// 13, ten lines, and a last line for the other 3.
QString ProblemLines(const char *key, const std::vector<VerifyProblem> &problems)
{
    if (problems.empty())
        return {};
    QString text = QStringLiteral("\n\n") + Text(key).arg(problems.size());
    for (std::size_t i = 0; i < problems.size() && i < kShownPerKind; ++i) {
        const VerifyProblem &problem = problems[i];
        text += QStringLiteral("\n  ") + problem.Path;
        // Zero is a real position, the first byte, so only a negative offset means that none is
        // known. A known offset takes the place of the detail text.
        if (problem.Offset >= 0)
            text += QStringLiteral(" (%1)").arg(Text("msgVerifyAtByte").arg(problem.Offset));
        else if (!problem.Detail.isEmpty())
            text += QStringLiteral(" (%1)").arg(problem.Detail);
    }
    if (problems.size() > kShownPerKind)
        text += QStringLiteral("\n  ") + Text("msgDeleteEntriesMore").arg(problems.size() - kShownPerKind);
    return text;
}

} // namespace

DialogVerify::DialogVerify(CatalogueOwner &catalogue, std::int32_t volumeId, QWidget *parent)
    : CatalogueJobDialog(kShape, parent), m_catalogue(catalogue), m_volumeId(volumeId)
{
}

void DialogVerify::Execute(CatalogueOwner &catalogue, std::int32_t volumeId, QWidget *parent)
{
    Guarded(kTagExecute, [&] {
        // The dialog lives on the stack: exec returns only after Report has called done, so the
        // references passed in must stay valid until then.
        DialogVerify dialog(catalogue, volumeId, parent);
        dialog.exec();
    });
}

QString DialogVerify::SummaryText(const VerifyResult &result)
{
    // Chained arg calls fill the lowest place marker first: in the problem text %1 is the problem
    // count and %2 the files read.
    QString text = result.Clean() ? Text("msgVerifyClean").arg(result.FilesRead)
                                  : Text("msgVerifyProblems").arg(result.ProblemCount()).arg(result.FilesRead);
    if (!result.HasChecksums)
        text += QStringLiteral("\n") + Text("msgVerifyNoChecksums");
    text += ProblemLines("msgVerifyMissing", result.Missing);
    text += ProblemLines("msgVerifyAdded", result.Added);
    text += ProblemLines("msgVerifyChanged", result.Changed);
    text += ProblemLines("msgVerifyContent", result.ContentChanged);
    text += ProblemLines("msgVerifyUnreadable", result.Unreadable);
    return text;
}

void DialogVerify::Launch(const QString &)
{
    // The job gets copies of the id and of the shared pointer, so it doesn't touch the dialog's
    // members from the other thread and keeps the outcome alive itself.
    const std::int32_t volumeId = m_volumeId;
    *m_outcome = {};
    RunOnCatalogue(m_catalogue, [volumeId, outcome = m_outcome](TQORBDatabase &catalogue, RunControl &progress) {
        try {
            outcome->Result = VerifyVolume(catalogue, volumeId, QString(), progress);
        } catch (const QrbError &error) {
            // The text is stored before Failed is returned, as Report shows it only for that
            // result. Other exception types pass on to the caller of this function.
            outcome->Error = QString::fromUtf8(error.what());
            return JobResult::Failed;
        }
        // A check that came back early counts as cancelled, so its partial findings are not shown
        // as a finished summary.
        return outcome->Result.Completed ? JobResult::Ok : JobResult::Cancelled;
    });
}

void DialogVerify::Report(JobResult result)
{
    if (result == JobResult::Ok) {
        const VerifyResult &found = m_outcome->Result;
        if (found.Clean())
            QMessageBox::information(this, QStringLiteral("Talvern Quorbis"), SummaryText(found));
        else
            QMessageBox::warning(this, QStringLiteral("Talvern Quorbis"), SummaryText(found));
        // Accepted means that the check ran to its end, also when it found problems.
        done(QDialog::Accepted);
        return;
    }
    // A failure without a text of its own falls through to the base class's message.
    if (!m_outcome->Error.isEmpty() && result == JobResult::Failed)
        QMessageBox::warning(this, QStringLiteral("Talvern Quorbis"), m_outcome->Error);
    else if (result != JobResult::Cancelled) // a stopped check keeps the last record and says nothing
        CatalogueJobDialog::Report(result);
    done(QDialog::Rejected);
}

} // namespace quorbis
