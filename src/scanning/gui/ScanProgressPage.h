#pragma once
// The scan wizard's Scanning page: before the walk, what Next will do; during it,
// the path being read, the time, the count, the share done where it is known, the
// quick mode switch and Minimize to tray.

#include "shell/RunControl.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <cstdint>

namespace quorbis {

class ScanProgressPage : public QWidget {
    Q_OBJECT

public:
    explicit ScanProgressPage(QWidget *parent = nullptr);

    void Show(const RunProgress &progress, std::int64_t elapsedMs);
    // Minimize to tray is offered while the walk runs.
    void SetRunning(bool running) { m_minimizeButton.setVisible(running); }
    // The tray icon's tip: the count and the time.
    QString TrayTip() const;
    QCheckBox &QuickMode() { return m_quickModeCheck; }
    bool QuickModeOn() const { return m_quickModeCheck.isChecked(); }
    QPushButton &Minimize() { return m_minimizeButton; }

private:
    QLineEdit m_scanningPathEdit;
    QLabel m_elapsedLabel;
    QLineEdit m_elapsedEdit;
    QLabel m_scannedLabel;
    QLineEdit m_scannedEdit;
    QProgressBar m_progressBar;
    QCheckBox m_quickModeCheck;
    QPushButton m_minimizeButton;
};

} // namespace quorbis
