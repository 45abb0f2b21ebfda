/*
 * Reads and writes typed values in an INI-format QSettings, below one group fixed when the object
 * is built. The readers that take a fallback return it when the value is absent or, for numbers
 * and dates, cannot be converted. Writers first ask CanWrite and do nothing when it says no;
 * WriteBool and WriteDateTime get that guard through WriteInteger and WriteBinary.
 */
#include "shell/SettingsStore.h"

#include "shell/ErrorReport.h"

#include <QtEndian>
#include <cstring>

namespace quorbis {

namespace {

const char kTagWriteReadOnly[] = "{6C1D0F4E-2B7A-4E5B-9D4F-3A8E1C7B2D90}";

std::unique_ptr<QSettings> OpenSettings()
{
    const QString home = qEnvironmentVariable("QUORBIS_HOME");
    // An empty QUORBIS_HOME counts as unset.
    if (!home.isEmpty())
        return std::make_unique<QSettings>(home + QStringLiteral("/Quorbis.conf"),
                                           QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Talvern"), QStringLiteral("Quorbis"));
}

} // namespace

SettingsStore::SettingsStore(const QString &key, Mode mode)
    : m_settings(OpenSettings()), m_mode(mode)
{
    QString sub = key;
    // QSettings separates groups with a slash: the key "Lists\Folders" becomes the group
    // "1.x/Lists/Folders".
    sub.replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_group = sub.isEmpty() ? QStringLiteral("1.x") : QStringLiteral("1.x/") + sub;
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::Path(const QString &name) const
{
    return m_group + QLatin1Char('/') + name;
}

bool SettingsStore::CanWrite() const
{
    return CheckConsistency(m_mode == Mode::ReadWrite, kTagWriteReadOnly);
}

bool SettingsStore::Contains(const QString &name) const
{
    return m_settings->contains(Path(name));
}

QStringList SettingsStore::ValueNames() const
{
    // endGroup must follow: Path gives names from the root, so a group left open would be put
    // before every later lookup.
    m_settings->beginGroup(m_group);
    QStringList names = m_settings->childKeys();
    m_settings->endGroup();
    return names;
}

QStringList SettingsStore::SubkeyNames() const
{
    m_settings->beginGroup(m_group);
    QStringList names = m_settings->childGroups();
    m_settings->endGroup();
    return names;
}

QString SettingsStore::ReadString(const QString &name, const QString &fallback) const
{
    const QVariant v = m_settings->value(Path(name));
    // A stored empty string is valid and returned as it is, not replaced by the fallback.
    return v.isValid() ? v.toString() : fallback;
}

std::int32_t SettingsStore::ReadInteger(const QString &name, std::int32_t fallback) const
{
    bool ok = false;
    const int value = m_settings->value(Path(name)).toInt(&ok);
    return ok ? value : fallback;
}

bool SettingsStore::ReadBool(const QString &name, bool fallback) const
{
    bool ok = false;
    // Any non-zero number is true; the text "true" is no number and gives the fallback.
    const int value = m_settings->value(Path(name)).toInt(&ok);
    return ok ? value != 0 : fallback;
}

QByteArray SettingsStore::ReadBinary(const QString &name) const
{
    return m_settings->value(Path(name)).toByteArray();
}

double SettingsStore::ReadDateTime(const QString &name, double fallback) const
{
    const QByteArray bytes = ReadBinary(name);
    // An absent value arrives as an empty array, so this test covers it too.
    if (bytes.size() != sizeof(double))
        return fallback;
    const quint64 bits = qFromLittleEndian<quint64>(bytes.constData());
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void SettingsStore::WriteString(const QString &name, const QString &value)
{
    if (CanWrite())
        m_settings->setValue(Path(name), value);
}

void SettingsStore::WriteInteger(const QString &name, std::int32_t value)
{
    if (CanWrite())
        m_settings->setValue(Path(name), value);
}

void SettingsStore::WriteBool(const QString &name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void SettingsStore::WriteBinary(const QString &name, const QByteArray &value)
{
    if (CanWrite())
        m_settings->setValue(Path(name), value);
}

void SettingsStore::WriteDateTime(const QString &name, double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // The byte order is fixed so that ReadDateTime decodes alike on any machine: 1.0 is stored as
    // 00 00 00 00 00 00 F0 3F.
    QByteArray bytes(sizeof bits, Qt::Uninitialized);
    qToLittleEndian(bits, bytes.data());
    WriteBinary(name, bytes);
}

void SettingsStore::Remove(const QString &name)
{
    if (CanWrite())
        m_settings->remove(Path(name));
}

void SettingsStore::RemoveKey()
{
    // For an empty key the group is "1.x", so everything below it goes.
    if (CanWrite())
        m_settings->remove(m_group);
}

void SettingsStore::Sync()
{
    m_settings->sync();
}

} // namespace quorbis
