// The main window's Report... command: the report wizard over the Files list as
// it is shown (its rows in their order, every column, hidden ones too); and its
// Cover editor... command.

#include "browser/DialogMain.h"

#include "output/gui/DialogCover.h"
#include "output/gui/DialogReport.h"
#include "shell/gui/CommandFailure.h"

namespace quorbis {

namespace {

const char kTagReport[] = "{5D2B8F41-A7C3-4E96-8B10-3F6E9A4C27D5}";
const char kTagCover[] = "{E92C05B7-4F1D-4A68-B3D9-7C61A08E2F45}";

} // namespace

ReportTable TDialogMain::FilesReportTable() const
{
    ReportTable table;
    const int columns = m_filesModel.columnCount();
    for (int column = 0; column < columns; ++column)
        table.captions << m_filesModel.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    for (int row = 0; row < m_filesModel.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < columns; ++column)
            cells << m_filesModel.data(m_filesModel.index(row, column), Qt::DisplayRole).toString();
        table.rows.push_back(cells);
    }
    return table;
}

void TDialogMain::OnFolderReport()
{
    RunCommand(kTagReport, [&] {
        const QStandardItem *node = RequireFolder();
        if (node)
            TDialogReport::Execute(m_catalogue, node->data(FolderTreeModel::IdRole).toInt(), FilesReportTable(), this);
    });
}

void TDialogMain::OnFolderCover()
{
    RunCommand(kTagCover, [&] {
        const QStandardItem *node = RequireFolder();
        if (node)
            TDialogCover::Execute(m_catalogue, node->data(FolderTreeModel::IdRole).toInt(), this);
    });
}

} // namespace quorbis
