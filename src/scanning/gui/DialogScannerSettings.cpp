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

QDate DayOf(DateTime value)
{
    return value > 0 ? DateTimeToQDateTime(value).date() : QDate();
}

} // namespace

DateTime TDialogScanner::DateOf(QDate date)
{
    return date.isValid() ? QDateTimeToDateTime(QDateTime(date, QTime(0, 0))) : 0;
}

StoredControls TDialogScanner::Stored()
{
    StoredControls stored;
    stored.texts = {{"FolderPath", &m_filesPage.FolderPath()},
                    {"IncludeMasks", &m_filesPage.Filter().Include()},
                    {"ExcludeMasks", &m_filesPage.Filter().Exclude()}};
    stored.checks = {{"ScanSubfolders", &m_filesPage.Filter().Subfolders()}};
    stored.spins = {{"FileSizeFrom", &m_filesPage.Filter().SizeFrom()},
                    {"FileSizeUpto", &m_filesPage.Filter().SizeUpto()}};
    m_downloadPage.ListStored(stored);
    m_processPage.ListStored(stored);
    return stored;
}

void TDialogScanner::LoadSettings()
{
    const SettingsStore store(kKey, SettingsStore::Mode::ReadOnly);
    const StoredControls stored = Stored();
    for (const auto &[name, edit] : stored.texts)
        edit->setText(store.ReadString(QString::fromLatin1(name), edit->text()));
    for (const auto &[name, box] : stored.checks)
        box->setChecked(store.ReadBool(QString::fromLatin1(name), box->isChecked()));
    for (const auto &[name, spin] : stored.spins)
        spin->setValue(store.ReadInteger(QString::fromLatin1(name), spin->value()));
    for (const auto &[name, list] : stored.choices) {
        const QString value = store.ReadString(QString::fromLatin1(name)).trimmed();
        if (value.isEmpty())
            continue;
        int index = list->findData(value, Qt::UserRole, Qt::MatchFixedString); // any case, as iconv takes names
        if (index < 0) { // a code page of the user's own, kept as it is
            list->addItem(value, value);
            index = list->count() - 1;
        }
        list->setCurrentIndex(index);
    }
    if (store.ReadBool(QStringLiteral("VirtualFolder"), false))
        m_choosePage.SetVirtualFolder(true);
    m_filesPage.Filter().SetDateKind(store.ReadString(QStringLiteral("FileDate"), QStringLiteral("0")).toInt());
    m_filesPage.Filter().SetDateFrom(DayOf(store.ReadDateTime(QStringLiteral("FileDateFrom"), DateOf(m_filesPage.Filter().DateFrom()))));
    m_filesPage.Filter().SetDateUpto(DayOf(store.ReadDateTime(QStringLiteral("FileDateUpto"), DateOf(m_filesPage.Filter().DateUpto()))));
    m_filesPage.Filter().SetSizeKind(store.ReadString(QStringLiteral("FileSize"), QStringLiteral("0")).toInt());

    if (store.Contains(kPasswordValue)) {
        m_downloadPage.Password().setText(store.ReadString(kPasswordValue)); // an older plain-text value
        return;
    }
    // The keyring answers later; a password typed meanwhile is not overwritten.
    auto *job = new QKeychain::ReadPasswordJob(kKeyringService, this); // deletes itself when done
    job->setKey(kKeyringEntry);
    connect(job, &QKeychain::Job::finished, this, [this, job] {
        if (job->error() == QKeychain::NoError && m_downloadPage.Password().text().isEmpty())
            m_downloadPage.Password().setText(job->textData());
    });
    job->start();
}

void TDialogScanner::SaveSettings()
{
    SettingsStore store(kKey);
    const StoredControls stored = Stored();
    for (const auto &[name, edit] : stored.texts)
        store.WriteString(QString::fromLatin1(name), edit->text());
    for (const auto &[name, box] : stored.checks)
        store.WriteBool(QString::fromLatin1(name), box->isChecked());
    for (const auto &[name, spin] : stored.spins)
        store.WriteInteger(QString::fromLatin1(name), spin->value());
    for (const auto &[name, list] : stored.choices) {
        const QString value = list->currentData().toString();
        if (value.isEmpty())
            store.Remove(QString::fromLatin1(name));
        else
            store.WriteString(QString::fromLatin1(name), value);
    }
    store.WriteBool(QStringLiteral("VirtualFolder"), m_choosePage.VirtualFolder());
    store.WriteString(QStringLiteral("FileDate"), QString::number(m_filesPage.Filter().DateKind()));
    store.WriteDateTime(QStringLiteral("FileDateFrom"), DateOf(m_filesPage.Filter().DateFrom()));
    store.WriteDateTime(QStringLiteral("FileDateUpto"), DateOf(m_filesPage.Filter().DateUpto()));
    store.WriteString(QStringLiteral("FileSize"), QString::number(m_filesPage.Filter().SizeKind()));
    store.Sync();

    // The password never goes to the settings file; a plain value left there by an
    // older version goes once the keyring holds the password.
    auto *job = new QKeychain::WritePasswordJob(kKeyringService, QCoreApplication::instance()); // deletes itself
    job->setKey(kKeyringEntry);
    job->setTextData(m_downloadPage.Password().text());
    QObject::connect(job, &QKeychain::Job::finished, job, [job] {
        if (job->error() == QKeychain::NoError) {
            SettingsStore plain(kKey);
            plain.Remove(kPasswordValue);
        }
    });
    job->start();
}

} // namespace quorbis
