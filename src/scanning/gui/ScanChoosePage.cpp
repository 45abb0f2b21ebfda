/*
 * Offers the choice between a scanned volume and a plain folder as two radio buttons, each with an
 * explanation below it. The buttons exclude each other because they share this page as parent, so
 * the state of the folder button alone answers which one is chosen.
 */
#include "scanning/gui/ScanChoosePage.h"

#include "shell/gui/FormHelpers.h"

#include <QVBoxLayout>
#include <memory>

namespace quorbis {

ScanChoosePage::ScanChoosePage(QWidget *parent) : QWidget(parent)
{
    SetupNamed(m_volumeRadio, "rbVolume", "&Volume");
    SetupWrappedLabel(m_volumeLabel, "lblVolume", "Folder will contain the copy of the disk or the folder. Scanning is required.");
    SetupNamed(m_folderRadio, "rbFolder", "&Folder");
    SetupWrappedLabel(m_folderLabel, "lblFolder", "Folder will contain other folders or disks. Scanning is not required.");
    m_volumeRadio.setChecked(true);
    m_volumeLabel.setIndent(24);
    m_folderLabel.setIndent(24);
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(8);
    layout->addWidget(&m_volumeRadio);
    layout->addWidget(&m_volumeLabel);
    layout->addSpacing(8);
    layout->addWidget(&m_folderRadio);
    layout->addWidget(&m_folderLabel);
    layout->addStretch(1);
    setLayout(layout.release());
}

// Checks the wanted button instead of unchecking the other: Qt ignores an attempt to uncheck the
// checked button of an exclusive pair.
void ScanChoosePage::SetVirtualFolder(bool virtualFolder)
{
    (virtualFolder ? m_folderRadio : m_volumeRadio).setChecked(true);
}

} // namespace quorbis
