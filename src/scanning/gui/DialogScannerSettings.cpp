// The scan wizard's stored options: the "Scanner" settings key, one value per
// control. The HTTP password is kept in the desktop keyring; a password found in
// the settings in plain text is read as it is and moved into the keyring when the
// options are saved next.

#include "scanning/gui/DialogScanner.h"

#include "shell/SettingsStore.h"

#include <QCoreApplication>
#include <qt6keychain/keychain.h>

namespace quorbis {

namespace {

const QString kKey = QStringLiteral("Scanner");
const QString kPasswordValue = QStringLiteral("HTTPPasswordName");
const QString kKeyringService = QStringLiteral("Talvern Quorbis");
const QString kKeyringEntry = QStringLiteral("Scanner/HTTPPasswordName");

void SetDate(QDateEdit &edit, DateTime value)
{
    edit.setDate(value > 0 ? DateTimeToQDateTime(value).date() : edit.minimumDate());
}

// A choice's stored value is its item's number as text.
void SetChoice(QComboBox &combo, const QString &value)
{
    const int index = combo.findData(value);
    if (index >= 0)
        combo.setCurrentIndex(index);
}

} // namespace

DateTime TDialogScanner::DateOf(const QDateEdit &edit)
{
    return edit.date() <= edit.minimumDate() ? 0 : QDateTimeToDateTime(QDateTime(edit.date(), QTime(0, 0)));
}

void TDialogScanner::LoadSettings()
{
    const SettingsStore store(kKey, SettingsStore::Mode::ReadOnly);
    const auto check = [&store](const char *name, QCheckBox &box) {
        box.setChecked(store.ReadBool(QString::fromLatin1(name), box.isChecked()));
    };
    const auto text = [&store](const char *name, QLineEdit &edit) {
        edit.setText(store.ReadString(QString::fromLatin1(name), edit.text()));
    };
    const auto spin = [&store](const char *name, QSpinBox &box) {
        box.setValue(store.ReadInteger(QString::fromLatin1(name), box.value()));
    };
    if (store.ReadBool(QStringLiteral("VirtualFolder"), false))
        m_folderRadio.setChecked(true);
    text("FolderPath", m_folderPathEdit);
    text("IncludeMasks", m_includeEdit);
    check("ScanSubfolders", m_subfoldersCheck);
    text("ExcludeMasks", m_excludeEdit);
    SetChoice(m_dateCombo, store.ReadString(QStringLiteral("FileDate"), QStringLiteral("0")));
    SetDate(m_dateFromEdit, store.ReadDateTime(QStringLiteral("FileDateFrom"), DateOf(m_dateFromEdit)));
    SetDate(m_dateUptoEdit, store.ReadDateTime(QStringLiteral("FileDateUpto"), DateOf(m_dateUptoEdit)));
    SetChoice(m_sizeCombo, store.ReadString(QStringLiteral("FileSize"), QStringLiteral("0")));
    spin("FileSizeFrom", m_sizeFromSpin);
    spin("FileSizeUpto", m_sizeUptoSpin);
    check("ConnectionDefault", m_connectionDefaultCheck);
    check("HTTPProxyUse", m_proxyUseCheck);
    text("HTTPProxyName", m_proxyNameEdit);
    check("HTTPLoginUse", m_loginUseCheck);
    text("HTTPLoginName", m_loginNameEdit);
    check("HTTPPasswordUse", m_passwordUseCheck);
    check("SkipDownload", m_skipDownloadCheck);
    check("ScanArchives", m_scanArchivesCheck);
    check("ScanExecutives", m_scanExecutivesCheck);
    check("ScanHypertext", m_scanHypertextCheck);
    check("ScanAudiodisk", m_scanAudiodiskCheck);
    check("ScanAudio", m_scanAudioCheck);
    check("ScanImages", m_scanImagesCheck);
    check("ScanAdobePDF", m_scanAdobePDFCheck);
    check("ScanDocuments", m_scanDocumentsCheck);
    check("CacheImages", m_cacheImagesCheck);
    check("CacheAudio", m_cacheAudioCheck);
    check("CacheText", m_cacheTextCheck);
    text("CacheMasks", m_cacheMasksEdit);
    spin("CacheLimit", m_cacheLimitSpin);
    check("CacheLimitCut", m_cacheLimitCutCheck);

    if (store.Contains(kPasswordValue)) {
        text("HTTPPasswordName", m_passwordNameEdit); // an older plain-text value
        return;
    }
    // The keyring answers later; a password typed meanwhile is not overwritten.
    auto *job = new QKeychain::ReadPasswordJob(kKeyringService, this); // deletes itself when done
    job->setKey(kKeyringEntry);
    connect(job, &QKeychain::Job::finished, this, [this, job] {
        if (job->error() == QKeychain::NoError && m_passwordNameEdit.text().isEmpty())
            m_passwordNameEdit.setText(job->textData());
    });
    job->start();
}

void TDialogScanner::SaveSettings()
{
    SettingsStore store(kKey);
    const auto check = [&store](const char *name, const QCheckBox &box) {
        store.WriteBool(QString::fromLatin1(name), box.isChecked());
    };
    const auto text = [&store](const char *name, const QLineEdit &edit) {
        store.WriteString(QString::fromLatin1(name), edit.text());
    };
    const auto spin = [&store](const char *name, const QSpinBox &box) {
        store.WriteInteger(QString::fromLatin1(name), box.value());
    };
    store.WriteBool(QStringLiteral("VirtualFolder"), m_folderRadio.isChecked());
    text("FolderPath", m_folderPathEdit);
    text("IncludeMasks", m_includeEdit);
    check("ScanSubfolders", m_subfoldersCheck);
    text("ExcludeMasks", m_excludeEdit);
    store.WriteString(QStringLiteral("FileDate"), m_dateCombo.currentData().toString());
    store.WriteDateTime(QStringLiteral("FileDateFrom"), DateOf(m_dateFromEdit));
    store.WriteDateTime(QStringLiteral("FileDateUpto"), DateOf(m_dateUptoEdit));
    store.WriteString(QStringLiteral("FileSize"), m_sizeCombo.currentData().toString());
    spin("FileSizeFrom", m_sizeFromSpin);
    spin("FileSizeUpto", m_sizeUptoSpin);
    check("ConnectionDefault", m_connectionDefaultCheck);
    check("HTTPProxyUse", m_proxyUseCheck);
    text("HTTPProxyName", m_proxyNameEdit);
    check("HTTPLoginUse", m_loginUseCheck);
    text("HTTPLoginName", m_loginNameEdit);
    check("HTTPPasswordUse", m_passwordUseCheck);
    check("SkipDownload", m_skipDownloadCheck);
    check("ScanArchives", m_scanArchivesCheck);
    check("ScanExecutives", m_scanExecutivesCheck);
    check("ScanHypertext", m_scanHypertextCheck);
    check("ScanAudiodisk", m_scanAudiodiskCheck);
    check("ScanAudio", m_scanAudioCheck);
    check("ScanImages", m_scanImagesCheck);
    check("ScanAdobePDF", m_scanAdobePDFCheck);
    check("ScanDocuments", m_scanDocumentsCheck);
    check("CacheImages", m_cacheImagesCheck);
    check("CacheAudio", m_cacheAudioCheck);
    check("CacheText", m_cacheTextCheck);
    text("CacheMasks", m_cacheMasksEdit);
    spin("CacheLimit", m_cacheLimitSpin);
    check("CacheLimitCut", m_cacheLimitCutCheck);
    store.Sync();

    // The password never goes to the settings file; a plain value left there by an
    // older version goes once the keyring holds the password.
    auto *job = new QKeychain::WritePasswordJob(kKeyringService, QCoreApplication::instance()); // deletes itself
    job->setKey(kKeyringEntry);
    job->setTextData(m_passwordNameEdit.text());
    QObject::connect(job, &QKeychain::Job::finished, job, [job] {
        if (job->error() == QKeychain::NoError) {
            SettingsStore plain(kKey);
            plain.Remove(kPasswordValue);
        }
    });
    job->start();
}

} // namespace quorbis
