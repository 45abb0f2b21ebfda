/*
 * Asks for the folder a volume is to be scanned from and hands back a cleaned absolute path, or an
 * empty string after Cancel. The text field is the only state: the constructor fills it, Browse
 * overwrites it, and Path works the result out afresh at each call. accept tests what Path gives
 * before it lets the dialog close, so the path Execute reads has already passed that test.
 */
#include "scanning/gui/DialogRescanPath.h"

#include "shell/ErrorReport.h"
#include "shell/Languager.h"
#include "shell/gui/CommandFailure.h"
#include "shell/gui/LanguagerForms.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

namespace quorbis {

namespace {

const char kTagExecute[] = "{0B6C2E57-8F14-4D3A-9E71-C4A5D28B3F06}";
const char kTagAccept[] = "{6E2F8A14-3C75-4B09-A1D6-7F90C3E45B28}";
const char kTagBrowse[] = "{D94A1B73-5E26-4F8C-B037-2A6E9C14D8F5}";

constexpr int kPathWidth = 360;

} // namespace

DialogRescanPath::DialogRescanPath(const QString &recordedPath, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("DialogRescanPath"));
    setWindowTitle(QStringLiteral("Rescan folder"));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setModal(true);

    m_pathEdit.setObjectName(QStringLiteral("dxedtRescanPath"));
    m_pathEdit.setMinimumWidth(kPathWidth);
    m_pathEdit.setText(QDir::toNativeSeparators(recordedPath));
    m_pathLabel.setObjectName(QStringLiteral("lblRescanPath"));
    m_pathLabel.setText(QStringLiteral("&Scan the volume again from the folder"));
    m_pathLabel.setBuddy(&m_pathEdit);
    m_browseButton.setObjectName(QStringLiteral("btnRescanBrowse"));
    m_browseButton.setText(QStringLiteral("..."));
    m_noteLabel.setObjectName(QStringLiteral("lblRescanNote"));
    m_noteLabel.setText(QStringLiteral("Entries keep their comments and bookmarks; files that did not change are "
                                       "not read again. Choose another folder when the disc is mounted elsewhere."));
    m_noteLabel.setWordWrap(true);
    m_okButton.setObjectName(QStringLiteral("btnOK"));
    m_okButton.setText(QStringLiteral("OK"));
    m_okButton.setDefault(true);
    m_cancelButton.setObjectName(QStringLiteral("btnCancel"));
    m_cancelButton.setText(QStringLiteral("Cancel"));

    // Each layout belongs to its unique_ptr until release() passes it to the layout or dialog that
    // takes it over. The controls are members instead: the layout makes them children of the
    // dialog, but they are destroyed before the QDialog base, which then has no pointer to them
    // left to delete.
    auto row = std::make_unique<QHBoxLayout>();
    row->addWidget(&m_pathEdit, 1);
    row->addWidget(&m_browseButton);
    auto buttons = std::make_unique<QHBoxLayout>();
    buttons->addStretch(1);
    buttons->addWidget(&m_okButton);
    buttons->addWidget(&m_cancelButton);
    auto layout = std::make_unique<QVBoxLayout>();
    layout->addWidget(&m_pathLabel);
    layout->addLayout(row.release());
    layout->addWidget(&m_noteLabel);
    layout->addStretch(1);
    layout->addLayout(buttons.release());
    setLayout(layout.release());
    TranslateForm(*this);

    connect(&m_browseButton, &QToolButton::clicked, this, [this] { Browse(); });
    // QDialog::accept is virtual, so this click reaches the override below and its folder check.
    connect(&m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

QString DialogRescanPath::Execute(const QString &recordedPath, QWidget *parent)
{
    QString path;
    Guarded(kTagExecute, [&] {
        DialogRescanPath dialog(recordedPath, parent);
        if (dialog.exec() == QDialog::Accepted)
            path = dialog.Path();
    });
    return path;
}

QString DialogRescanPath::Path() const
{
    const QString typed = m_pathEdit.text().trimmed();
    // A relative path is resolved against the program's current directory, then cleanPath removes
    // "..", doubled separators and a trailing one: "/mnt/cd/../dvd/" becomes "/mnt/dvd". Blank
    // input gives an empty string, which accept refuses.
    return typed.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(typed)).absoluteFilePath());
}

void DialogRescanPath::accept()
{
    RunCommand(kTagAccept, [&] {
        const QString path = Path();
        if (path.isEmpty() || !QFileInfo(path).isDir()) {
            QString text = TLanguager::Instance().GetText(QStringLiteral("msgRescanPathMissing"));
            QMessageBox::warning(this, QStringLiteral("Talvern Quorbis"), text.arg(m_pathEdit.text().trimmed()));
            m_pathEdit.setFocus();
            return;
        }
        QDialog::accept();
    });
}

void DialogRescanPath::Browse()
{
    RunCommand(kTagBrowse, [&] {
        // With an empty field or a folder that is gone, isDir() is false and the picker starts in
        // the home folder.
        const QString start = QFileInfo(Path()).isDir() ? Path() : QDir::homePath();
        const QString chosen = QFileDialog::getExistingDirectory(
            this, TLanguager::Instance().GetText(QStringLiteral("msgSelectFolder")), start);
        // The picker returns an empty string when it is cancelled; the field then keeps its text.
        if (!chosen.isEmpty())
            m_pathEdit.setText(QDir::toNativeSeparators(chosen));
    });
}

} // namespace quorbis
