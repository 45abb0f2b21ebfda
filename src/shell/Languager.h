#pragma once
// The language manager: chooses the language file (English or Russian) from the
// setting "Language", looks up the texts of section "COMMON" and reads the window
// sections that TranslateForm applies. Nothing is cached: every lookup reads the
// file again, so a switch of language takes effect at the next lookup.
//
// Texts with arguments use Qt's placeholders %1, %2, ... (fill them with
// QString::arg); the language files follow the same convention.

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <mutex>

namespace quorbis {

// One line of a window section: component, property and processed text.
struct FormLine {
    QString Component;
    QString Property;
    QString Text;
};

class TLanguager {
public:
    static constexpr int English = 0;
    static constexpr int Russian = 1;
    static constexpr int FromSettings = -1;

    // The program's one instance; the first call selects the stored language.
    static TLanguager &Instance();

    TLanguager() = default;
    TLanguager(const TLanguager &) = delete;
    TLanguager &operator=(const TLanguager &) = delete;

    // Chooses the language (FromSettings reads the setting; anything but 0 or 1
    // becomes 0), stores the index back and picks the language and help files.
    void SelectLanguage(int index = FromSettings);

    int Index() const;
    QString FileName() const; // full path of the language file in use
    QString HelpFile() const; // full path of the help collection

    // The locale that goes with a language (dates, numbers, size units, type names):
    // Russian's own; for English the system's, unless that is Russian.
    static QLocale LocaleOf(int index);
    // Makes LocaleOf(Index()) the program's default locale. Only the desktop program
    // does so, at start and on a switch of language; qrb keeps the system's.
    void ApplyLocale() const;

    // The processed text of a "COMMON" key; empty when it is missing.
    QString GetText(const QString &key) const;
    // A list key's items: its text split at the line breaks.
    QStringList GetLines(const QString &key) const;
    // The lines of a window section that match "component.property = text", in
    // file order; lines that do not match are left out.
    QList<FormLine> ReadFormLines(const QString &formName) const;

    // The escape and quoting steps every text passes through.
    static QString ProcessText(const QString &text);

private:
    mutable std::mutex m_lock;
    int m_index = English;
    QString m_fileName;
    QString m_helpFile;
};

} // namespace quorbis
