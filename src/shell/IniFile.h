#pragma once
// Reader of the language files' INI format with the rules of the old profile
// functions: first occurrence of a section or key wins, names match without regard
// to case, a value loses one pair of enclosing double quotes and is cut to 256
// characters, and a section is cut to 16 384 characters of lines (each counted with
// one terminator), whole lines beyond the cut being lost. Lines starting with ";"
// are comments. The file is read once, at construction; a missing or unreadable
// file reads as empty.

#include <QString>
#include <QStringList>

namespace quorbis {

class IniFile {
public:
    static constexpr qsizetype ValueLimit = 256;
    static constexpr qsizetype SectionLimit = 16384;

    explicit IniFile(const QString &fileName);

    // The value of key in section; empty when either is missing.
    QString ReadString(const QString &section, const QString &key) const;
    // The section's lines, trimmed, empty lines and comments left out.
    QStringList ReadSection(const QString &section) const;

private:
    QStringList SectionLines(const QString &section) const;

    QStringList m_lines;
};

} // namespace quorbis
