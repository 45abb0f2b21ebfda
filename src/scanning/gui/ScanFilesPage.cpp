/*
 * Lets the user name what to scan, by typing, browsing or picking an optical drive, and checks
 * that choice. All three ways end in the folder field, which is the only place the path is held.
 * Opening the drives menu starts a listing on a thread of its own; its answer is posted back and
 * ShowDrives rebuilds the menu from it. CheckFolder then accepts either a readable folder or an
 * optical device.
 */
#include "scanning/gui/ScanFilesPage.h"

#include "scanning/cddb/DiscToc.h"
#include "shell/ThreadHandOff.h"
#include "shell/gui/CommandFailure.h"
#include "shell/gui/FormHelpers.h"

#include <QFileDialog>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>
#include <thread>

namespace quorbis {

namespace {

const char kTagBrowse[] = "{47D2A9F0-8B61-4C35-9E7A-D1F03B6C8E24}";
const char kTagDrive[] = "{B92E5A17-64C8-4D03-A1F9-7E2C0D8B35A6}";

QString DiscText(DiscKind disc)
{
    // There is no default label, so a compiler can warn when a new disc kind is not handled.
    // Unknown leaves the switch and shares the last return with any value outside the list.
    switch (disc) {
    case DiscKind::None: return Text("msgDiscNone");
    case DiscKind::Audio: return Text("msgDiscAudio");
    case DiscKind::Data: return Text("msgDiscData");
    case DiscKind::Mixed: return Text("msgDiscMixed");
    case DiscKind::Unknown: break;
    }
    return Text("msgDiscUnknown");
}

// What the folder field gets for a drive: a data disc's mount point, else the
// device, whose tracks the scan reads from the disc's table of contents.
QString ScanPathOf(const OpticalDrive &drive)
{
    // A data disc mounted at /media/disc gives that folder. An audio or mixed disc gives the
    // device even if it has a mount point, and so does a data disc that isn't mounted.
    return drive.Disc == DiscKind::Data && !drive.MountPoint.isEmpty() ? drive.MountPoint : drive.Device;
}

} // namespace

ScanFilesPage::ScanFilesPage(QWidget *parent) : QWidget(parent)
{
    m_folderPathEdit.setObjectName(QStringLiteral("dxedtFolderPath"));
    SetupNamed(m_folderPathButton, "btnFolderPath", "...");
    SetupLabel(m_folderPathLabel, "lblFolderPath", "Fo&lder", &m_folderPathEdit);
    SetupNamed(m_drivesButton, "btnDrives", "Dri&ves");
    m_drivesButton.setMenu(&m_drivesMenu);
    // A click opens the menu at once, as the button has no action of its own.
    m_drivesButton.setPopupMode(QToolButton::InstantPopup);
    m_drivesMenu.setObjectName(QStringLiteral("mnuDrives"));
    auto buttons = std::make_unique<QHBoxLayout>();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(&m_folderPathButton);
    buttons->addWidget(&m_drivesButton);
    m_folderButtons.setLayout(buttons.release());
    m_filter.SetFolderRow(m_folderPathLabel, m_folderPathEdit, &m_folderButtons);
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&m_filter);
    layout->addStretch(1);
    setLayout(layout.release());
    connect(&m_folderPathButton, &QToolButton::clicked, this, [this] { BrowseFolder(); });
    connect(&m_drivesMenu, &QMenu::aboutToShow, this, [this] { ListDrives(); });
    // Fills the menu until the first answer arrives; it is disabled so that it can't be picked.
    // Later openings show the previous list while a new one is made.
    m_drivesMenu.addAction(Text("msgDrivesLooking"))->setEnabled(false);
}

void ScanFilesPage::ListDrives()
{
    // Opening the menu again during a listing starts no second thread. The flag is set here and
    // cleared in ShowDrives, both on the UI thread, so it needs no lock.
    if (m_listingDrives)
        return;
    m_listingDrives = true;
    // The thread owns what it uses; its answer is dropped when the page has gone.
    std::thread([page = QPointer<ScanFilesPage>(this)] {
        std::vector<OpticalDrive> drives = ListOpticalDrives();
        // Posted to the application and not to the page, which may have been destroyed during the
        // listing.
        if (QCoreApplication *application = QCoreApplication::instance())
            PostCall(application, [page, drives = std::move(drives)] {
                // Tested inside the posted call, on the thread that also destroys widgets, so the
                // page can't go between the test and the call.
                if (page)
                    page->ShowDrives(drives);
            });
    }).detach();
}

void ScanFilesPage::ShowDrives(const std::vector<OpticalDrive> &drives)
{
    m_listingDrives = false;
    // Also deletes the old actions, which the menu owns, and their connections with them.
    m_drivesMenu.clear();
    if (drives.empty()) {
        m_drivesMenu.addAction(Text("msgDrivesNone"))->setEnabled(false);
        return;
    }
    for (const OpticalDrive &drive : drives) {
        QString text = drive.Device;
        if (!drive.Model.isEmpty())
            text += QStringLiteral(" (%1)").arg(drive.Model);
        text += QStringLiteral(": ") + DiscText(drive.Disc);
        if (!drive.MountPoint.isEmpty())
            text += QStringLiteral(", ") + drive.MountPoint;
        // A single ampersand in a menu text marks a shortcut key, so a model with "R&D" in its
        // name is passed as "R&&D" to show correctly.
        QAction *item = m_drivesMenu.addAction(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The path is worked out now and captured by value, since the list of drives is gone by
        // the time an entry is picked.
        connect(item, &QAction::triggered, this, [this, path = ScanPathOf(drive)] {
            RunCommand(kTagDrive, [&] {
                m_folderPathEdit.setText(path);
                FocusFolder();
            });
        });
    }
}

void ScanFilesPage::FocusFolder()
{
    m_folderPathEdit.setFocus();
    m_folderPathEdit.selectAll();
}

bool ScanFilesPage::CheckFolder()
{
    if (m_folderPathEdit.text().trimmed().isEmpty()) {
        WarnAbout(m_folderPathEdit, "msgEmptyFolderPath");
        return false;
    }
    // The device test lets an audio disc through: its device path is no folder, but the scan can
    // read its tracks. The field fails only when both tests do.
    if (!IsReadableFolder(m_folderPathEdit.text()) && OpticalDeviceOf(m_folderPathEdit.text()).isEmpty()) {
        WarnAbout(m_folderPathEdit, "msgErrFolderPath", m_folderPathEdit.text());
        return false;
    }
    return true;
}

void ScanFilesPage::BrowseFolder()
{
    RunCommand(kTagBrowse, [&] {
        const QString chosen = QFileDialog::getExistingDirectory(this, Text("msgSelectFolder"),
                                                                 m_folderPathEdit.text().trimmed());
        // A cancelled dialog returns an empty string, and the path already entered then stays.
        if (!chosen.isEmpty())
            m_folderPathEdit.setText(chosen);
    });
}

// On a folder the execute permission is the right to enter it. With read permission alone the
// names could be listed but the files behind them not reached, so both are required.
bool ScanFilesPage::IsReadableFolder(const QString &path)
{
    const QFileInfo folder(path);
    return folder.isDir() && folder.isReadable() && folder.isExecutable();
}

} // namespace quorbis
