#pragma once
// The per-user settings in place of the registry key "Software\Talvern\Quorbis\1.x":
// QSettings under "1.x/...", same key paths and value names, typed values.
// QUORBIS_HOME moves the settings file into that folder (tests).

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace quorbis {

class SettingsStore {
public:
    enum class Mode { ReadOnly, ReadWrite };

    // key: a subkey below "1.x" such as "Settings" or "Lists\Folders" ("" = "1.x" itself).
    explicit SettingsStore(const QString &key = {}, Mode mode = Mode::ReadWrite);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    bool Contains(const QString &name) const;
    QStringList ValueNames() const;
    QStringList SubkeyNames() const;

    QString ReadString(const QString &name, const QString &fallback = {}) const;
    std::int32_t ReadInteger(const QString &name, std::int32_t fallback = 0) const;
    bool ReadBool(const QString &name, bool fallback = false) const;
    QByteArray ReadBinary(const QString &name) const;
    double ReadDateTime(const QString &name, double fallback = 0) const;

    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, std::int32_t value);
    void WriteBool(const QString &name, bool value); // stored as 0 or 1
    void WriteBinary(const QString &name, const QByteArray &value);
    void WriteDateTime(const QString &name, double value); // 8 bytes, as the registry kept it
    void Remove(const QString &name);
    void RemoveKey(); // the whole subkey with its values

    void Sync();

private:
    bool CanWrite() const;
    QString Path(const QString &name) const;

    std::unique_ptr<QSettings> m_settings;
    QString m_group;
    Mode m_mode;
};

} // namespace quorbis
