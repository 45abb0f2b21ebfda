/*
 * Shows a running scan in read-only fields, which hold a hint until the first Show replaces it.
 * The page keeps no progress of its own: Show writes the figures into the fields, and TrayTip
 * reads them back, so the tip repeats what the last Show displayed. The bar and the Minimize
 * button start hidden; Show decides on the bar, SetRunning on the button.
 */
#include "scanning/gui/ScanProgressPage.h"

#include "shell/ShrUtils.h"
#include "shell/gui/FormHelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <memory>

namespace quorbis {

ScanProgressPage::ScanProgressPage(QWidget *parent) : QWidget(parent)
{
    m_scanningPathEdit.setObjectName(QStringLiteral("dxedtScanningPath"));
    m_scanningPathEdit.setReadOnly(true);
    m_scanningPathEdit.setText(
        QStringLiteral("Press the \"Next\" button to start the scanning process with the selected options"));
    // Click focus keeps Tab from stopping at these fields, while their text can still be selected
    // with the mouse and copied.
    for (QLineEdit *edit : {&m_elapsedEdit, &m_scannedEdit}) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus);
    }
    m_elapsedEdit.setObjectName(QStringLiteral("dxedtElapsed"));
    m_scannedEdit.setObjectName(QStringLiteral("dxedtScanned"));
    SetupLabel(m_elapsedLabel, "lblElapsed", "Elapsed", &m_elapsedEdit);
    SetupLabel(m_scannedLabel, "lblScanned", "Scanned", &m_scannedEdit);
    m_progressBar.setObjectName(QStringLiteral("pbProgress"));
    m_progressBar.setRange(0, 100);
    SetupNamed(m_quickModeCheck, "dxchckQuickMode", "Switch to &quick mode");
    SetupNamed(m_minimizeButton, "btnMinimize", "Minimize to &tray");
    // A push button in a dialog is otherwise an auto-default one and could be pressed by Enter.
    m_minimizeButton.setAutoDefault(false);

    auto grid = std::make_unique<QGridLayout>();
    grid->addWidget(&m_scanningPathEdit, 0, 0, 1, 4);
    grid->addWidget(&m_elapsedLabel, 1, 0);
    grid->addWidget(&m_elapsedEdit, 1, 1);
    grid->addWidget(&m_scannedLabel, 1, 2);
    grid->addWidget(&m_scannedEdit, 1, 3);
    grid->addWidget(&m_progressBar, 2, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    auto bottom = std::make_unique<QHBoxLayout>();
    bottom->addWidget(&m_quickModeCheck);
    bottom->addStretch(1);
    bottom->addWidget(&m_minimizeButton);
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(grid.release());
    layout->addStretch(1);
    layout->addLayout(bottom.release());
    setLayout(layout.release());
    // An explicit hide outlasts the showing of the page; without it both would appear along with
    // their parent.
    m_progressBar.setVisible(false);
    m_minimizeButton.setVisible(false);
}

void ScanProgressPage::Show(const RunProgress &progress, std::int64_t elapsedMs)
{
    // While the scan is stopping the field shows a waiting message, but the tip below still gives
    // the path.
    m_scanningPathEdit.setText(progress.Stopping ? Text("msgScanningWaiting") : progress.Path);
    m_scanningPathEdit.home(false); // a long path shows its start; the tip has it whole
    m_scanningPathEdit.setToolTip(progress.Path);
    m_scannedEdit.setText(QString::number(progress.Counter));
    m_elapsedEdit.setText(FormatElapsed(elapsedMs));
    // Zero percent hides the bar, so a walk whose share is unknown shows none; 1 to 100 shows it.
    m_progressBar.setVisible(progress.Percent != 0);
    m_progressBar.setValue(progress.Percent);
}

QString ScanProgressPage::TrayTip() const
{
    // Giving both texts to a single arg() call replaces the markers in one pass, so nothing inside
    // the first text can be taken for a marker. Before the first Show both texts are empty.
    return Text("msgScanningHint").arg(m_scannedEdit.text(), m_elapsedEdit.text());
}

} // namespace quorbis
