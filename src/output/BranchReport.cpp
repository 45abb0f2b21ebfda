/*
 * Walks a folder of the catalogue and turns its entries into rows of text for a report.
 * ReadReportTable sets the captions, then TableReader fills the rows, going down recursively when
 * subfolders are asked for. A row has the same order as the captions: path, the Files list's
 * columns, verification, the first and last just when the scope wants them. Cells use the Files
 * list's own text unless exact values are asked for, which changes sizes, dates and the
 * verification.
 */
#include "output/BranchReport.h"

#include "catalogue/HealthRecord.h"
#include "output/EntryCells.h"
#include "shell/Languager.h"
#include "shell/ShrUtils.h"

namespace quorbis {

namespace {

// size: what the Size column tells, a folder's total below it as the Files list shows.
QString CellText(const TQORBFile &file, EntryColumn column, bool exact, std::int64_t size)
{
    // Tested before the exact switch because the number to show is the one passed in, which for a
    // folder can differ from file.FileSize.
    if (column == EntryColumn::Size)
        return exact ? QString::number(size) : FormatKB(size);
    if (exact) {
        switch (column) {
        case EntryColumn::Created: return ExactDateText(file.Created);
        case EntryColumn::Modified: return ExactDateText(file.Modified);
        case EntryColumn::Accessed: return ExactDateText(file.Accessed);
        default: break;
        }
    }
    return EntryCellText(file, column);
}

class TableReader {
public:
    TableReader(TQORBDatabase &catalogue, const ReportScope &scope, RunControl *control)
        : m_catalogue(catalogue), m_scope(scope), m_control(control)
    {
    }

    // The entries of folderId, and below each subfolder its own, depth first.
    void Read(std::int32_t folderId, const QString &path, ReportTable &table)
    {
        // The list owns the records and the sorted view below holds plain pointers into it, so it
        // has to outlive the loop, recursion included.
        TQORBFileList children;
        m_catalogue.ReadChildren(folderId, children);
        for (const FilePtr &file : children)
            m_catalogue.ReadNotes(*file); // the Comment column
        for (const TQORBFile *file : InFilesListOrder(children)) {
            // Returning ends this level only; the caller's loop one level up asks again before its
            // next row.
            if (m_control && m_control->StopRequested())
                return;
            const TQORBFile &entry = *file;
            table.rows.push_back(Row(entry, path));
            if (m_control)
                m_control->Advance(path + entry.Name);
            // An archive's members are entries below it too.
            if (m_scope.subfolders && (entry.IsFolder() || m_catalogue.HasChildren(entry.ID)))
                Read(entry.ID, path + entry.Name + QLatin1Char('\\'), table);
        }
    }

private:
    QStringList Row(const TQORBFile &file, const QString &path) const
    {
        QStringList cells;
        if (m_scope.subfolders)
            cells << path;
        const std::int64_t size = ShownSize(file);
        for (const EntryColumn column : FilesListColumns())
            cells << CellText(file, column, m_scope.exactValues, size);
        if (m_scope.health)
            cells << HealthCell(file);
        return cells;
    }

    // A folder shows the catalogue's total for it, or its own FileSize where there is no total.
    std::int64_t ShownSize(const TQORBFile &file) const
    {
        if (!file.IsFolder())
            return file.FileSize;
        const std::optional<FolderTotal> total = m_catalogue.FolderTotalOf(file.ID);
        return total ? total->bytes : file.FileSize;
    }

    // Empty for an entry that is not a volume, yet still a cell, so that the row keeps as many
    // cells as there are captions.
    QString HealthCell(const TQORBFile &file) const
    {
        if (!(file.Attributes & faVolume))
            return {};
        const QJsonObject record = ReadHealthRecord(m_catalogue, file.ID);
        return m_scope.exactValues ? HealthExactText(record) : HealthSummaryText(record);
    }

    TQORBDatabase &m_catalogue;
    const ReportScope m_scope;
    RunControl *m_control;
};

} // namespace

QString ReportPathCaption()
{
    const QString text = TLanguager::Instance().GetText(QStringLiteral("msgReportPathColumn"));
    return text.isEmpty() ? QStringLiteral("Path") : text;
}

QString ReportHealthCaption()
{
    const QString text = TLanguager::Instance().GetText(QStringLiteral("msgReportHealthColumn"));
    return text.isEmpty() ? QStringLiteral("Verified") : text;
}

QString ExactDateText(DateTime value)
{
    if (value <= 0)
        return {};
    // Stored as the wall-clock time the scan read, so no zone is claimed.
    return DateTimeToQDateTime(value).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

ReportTable ReadReportTable(TQORBDatabase &catalogue, std::int32_t folderId, const ReportScope &scope,
                            const QStringList &captions, RunControl *control)
{
    ReportTable table;
    if (scope.subfolders)
        table.captions << ReportPathCaption();
    table.captions << captions;
    if (scope.health)
        table.captions << ReportHealthCaption();
    // The path starts empty: entries directly in folderId get "", those in its subfolder A get
    // "A\", and those in B inside it "A\B\".
    TableReader(catalogue, scope, control).Read(folderId, QString(), table);
    return table;
}

} // namespace quorbis
