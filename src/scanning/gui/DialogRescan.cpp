/*
 * Runs the rescan of one volume folder as a job behind a modal window. Launch hands the work to
 * the catalogue's thread, the work fills a shared Outcome, and Report turns the job's result and
 * that Outcome into a message and closes the dialog. The worker writes the Outcome before it
 * returns its result, and the window reads it only afterwards.
 */
#include "scanning/gui/DialogRescan.h"

#include "catalogue/CatalogueOwner.h"
#include "scanning/chain/FileInfoChain.h"
#include "shell/ErrorReport.h"
#include "shell/gui/FormHelpers.h"

#include <QMessageBox>

namespace quorbis {

namespace {

const char kTagExecute[] = "{4A8E2D61-B73C-4F05-9C1E-6D2B84F07A39}";
const CatalogueJobDialog::Shape kShape{"DialogRescan", "Rescan folder", "Folders/Add.html",
                                       CatalogueJobDialog::FileRow::None, true, false, false, true};

} // namespace

DialogRescan::DialogRescan(CatalogueOwner &catalogue, std::int32_t rootId, const QString &path, QWidget *parent)
    : CatalogueJobDialog(kShape, parent), m_catalogue(catalogue), m_rootId(rootId), m_path(path)
{
    SetRootFolder(path);
}

void DialogRescan::Execute(CatalogueOwner &catalogue, std::int32_t rootId, const QString &path, QWidget *parent)
{
    Guarded(kTagExecute, [&] {
        DialogRescan dialog(catalogue, rootId, path, parent);
        dialog.exec();
    });
}

QString DialogRescan::SummaryText(const Outcome &outcome)
{
    // Each arg() fills the lowest-numbered marker left in the message, so the order of the calls
    // fixes the meaning: %1 added, %2 changed, %3 removed, %4 unchanged.
    QString text = Text("msgRescanSummary")
                       .arg(outcome.Summary.Added)
                       .arg(outcome.Summary.Changed)
                       .arg(outcome.Summary.Removed)
                       .arg(outcome.Summary.Unchanged);
    if (!outcome.UsedStoredOptions)
        text += QStringLiteral("\n\n") + Text("msgRescanDefaultOptions");
    return text;
}

void DialogRescan::Launch(const QString &)
{
    // The job gets copies of the ID and the path and a share in the Outcome instead of this, so it
    // never reaches into the dialog from the catalogue's thread.
    const std::int32_t rootId = m_rootId;
    const QString path = m_path;
    *m_outcome = {};
    RunOnCatalogue(m_catalogue, [rootId, path, outcome = m_outcome](TQORBDatabase &catalogue, RunControl &progress) {
        Rescan rescan(catalogue, rootId, RunFileInfoChain);
        bool completed = false;
        try {
            // The wizard's default options stand in for options never stored.
            completed = rescan.Run(path, ScanSettings{}, progress);
        } catch (const QrbError &error) {
            // Run did not get through: Summary keeps its initial state, and Report shows this text
            // instead of the base class's message.
            outcome->Error = QString::fromUtf8(error.what());
            return JobResult::Failed;
        }
        outcome->Summary = rescan.Summary();
        outcome->UsedStoredOptions = rescan.UsedStoredOptions();
        return completed ? JobResult::Ok : JobResult::Cancelled;
    });
}

void DialogRescan::Report(JobResult result)
{
    if (result == JobResult::Ok) {
        QMessageBox::information(this, QStringLiteral("Talvern Quorbis"), SummaryText(*m_outcome));
        done(QDialog::Accepted);
        return;
    }
    if (result == JobResult::Cancelled) // what was done stays; the next rescan completes it
        QMessageBox::information(this, QStringLiteral("Talvern Quorbis"), Text("msgRescanStopped"));
    else if (!m_outcome->Error.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Talvern Quorbis"), m_outcome->Error);
    else
        CatalogueJobDialog::Report(result);
    done(QDialog::Rejected);
}

} // namespace quorbis
