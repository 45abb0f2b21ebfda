/*
 * Validates and mends a closed catalogue file on a thread and tells the user what was found. The
 * run leaves its report in a list shared with the dialog, and Report shows that list before the
 * base class handles the result.
 */
#include "tools/gui/DialogRepair.h"

#include "shell/ErrorReport.h"
#include "tools/CatalogueTools.h"

#include <QMessageBox>

namespace quorbis {

namespace {

const char kTagExecute[] = "{A232F3CC-F430-43FD-867E-A65415E570A4}";
const CatalogueJobDialog::Shape kShape{"DialogRepair", "Repair database", "Database/Repair.html",
                                       CatalogueJobDialog::FileRow::Open, false, false, true, false};

} // namespace

TDialogRepair::TDialogRepair(QWidget *parent) : CatalogueJobDialog(kShape, parent) {}

void TDialogRepair::Execute(QWidget *parent)
{
    Guarded(kTagExecute, [&] {
        TDialogRepair dialog(parent);
        dialog.exec();
    });
}

bool TDialogRepair::CanStart(const QString &fileName)
{
    return CheckFileFree(fileName) && CheckFileWritable(fileName);
}

void TDialogRepair::Launch(const QString &fileName)
{
    // Without this, a run that ended before storing its report would leave the previous run's
    // findings to be shown.
    m_findings->clear();
    RunOnThread([fileName, findings = m_findings](RunControl &control) {
        const ValidationResult result = RepairCatalogue(fileName, [&control] { return control.StopRequested(); });
        *findings = result.report;
        // A file that was mended also counts as Sound, so it gives Ok with a non-empty report.
        switch (result.outcome) {
        case ValidationResult::Outcome::Sound: return JobResult::Ok;
        case ValidationResult::Outcome::Stopped: return JobResult::Cancelled;
        case ValidationResult::Outcome::Damaged:
        case ValidationResult::Outcome::Refused: break;
        }
        return JobResult::Failed;
    });
}

void TDialogRepair::Report(JobResult result)
{
    // A sound file that needed no repair has an empty report and gets no box.
    if (!m_findings->isEmpty() && !CancelRequested())
        QMessageBox::information(this, QStringLiteral("Talvern Quorbis"), m_findings->join(QLatin1Char('\n')));
    CatalogueJobDialog::Report(result);
}

} // namespace quorbis
