/*
 * Holds the chosen language with its file paths and turns raw lines of the language file into
 * display texts. SelectLanguage sets the index and both paths under m_lock; the getters copy them
 * out under the same lock, and lookups then read the file without holding it. Each text found goes
 * through ProcessText. An object made apart from Instance needs SelectLanguage first, since its
 * file name is empty until then.
 */
#include "shell/Languager.h"

#include "shell/AppPaths.h"
#include "shell/ErrorReport.h"
#include "shell/IniFile.h"
#include "shell/SettingsStore.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace quorbis {

namespace {

// These tags go into the error log as they stand and tell which routine failed, so each must stay
// unique and unchanged.
const char kTagSelectLanguage[] = "{6F5D4BEA-E909-4332-B733-874878B6E39C}";
const char kTagGetText[] = "{D09394C7-4789-47A4-9BB1-98BF24122E15}";
const char kTagReadFormLines[] = "{5B3EC325-6D37-4DD4-945D-87DF0567F739}";

const QString kSettingLanguage = QStringLiteral("Language");
const QString kCommonSection = QStringLiteral("COMMON");

struct LanguageFiles {
    QString Language;
    QString Help;
};

// Indexed by TLanguager::English and TLanguager::Russian, so the order of the rows must follow
// those constants.
const LanguageFiles kLanguages[] = {
    {QStringLiteral("QuorbisEng.lng"), QStringLiteral("QuorbisEng.qch")},
    {QStringLiteral("QuorbisRus.lng"), QStringLiteral("QuorbisRus.qch")},
};

int StoredIndex()
{
    bool ok = false;
    // Text that is not a number means English; a number out of range passes and is put right by
    // SelectLanguage.
    const int index = SettingsStore().ReadString(kSettingLanguage).trimmed().toInt(&ok);
    return ok ? index : TLanguager::English;
}

// The data file of the chosen language, else the English one (even when missing).
QString ExistingOrEnglish(const QString &chosen, const QString &english)
{
    const QString path = AppPaths::DataFile(chosen);
    return QFileInfo::exists(path) ? path : AppPaths::DataFile(english);
}

// Blanks and control characters at both ends go, as the old reader trimmed them.
QString TrimControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Unlike QString::trimmed, this takes control characters such as 0x01 and leaves a no-break
    // space alone.
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

TLanguager &TLanguager::Instance()
{
    static TLanguager instance;
    static std::once_flag selected;
    // If the selection throws, the flag stays unset and the next call to Instance tries again.
    std::call_once(selected, [] { instance.SelectLanguage(FromSettings); });
    return instance;
}

void TLanguager::SelectLanguage(int index)
{
    Guarded(kTagSelectLanguage, [&] {
        if (index == FromSettings)
            index = StoredIndex();
        // Checked after the setting is read, so a stored 7 also becomes 0 and is written back as
        // 0.
        if (index < English || index > Russian)
            index = English;
        SettingsStore settings;
        settings.WriteString(kSettingLanguage, QString::number(index));
        settings.Sync();

        const LanguageFiles &files = kLanguages[index];
        const LanguageFiles &english = kLanguages[English];
        // Taken only after the settings are written: a failure there leaves the old language in
        // force. The mutex is not recursive, so nothing below may call Index, FileName or
        // HelpFile.
        const std::lock_guard guard(m_lock);
        m_index = index;
        m_fileName = ExistingOrEnglish(files.Language, english.Language);
        const QString help = AppPaths::BuiltDataFile(files.Help);
        m_helpFile = QFileInfo::exists(help) ? help : AppPaths::BuiltDataFile(english.Help);
    });
}

QLocale TLanguager::LocaleOf(int index)
{
    if (index == Russian)
        return QLocale(QLocale::Russian, QLocale::Russia);
    const QLocale system = QLocale::system();
    // English texts on a Russian system get the United States locale, or dates and numbers would
    // come out in Russian form.
    return system.language() == QLocale::Russian ? QLocale(QLocale::English, QLocale::UnitedStates) : system;
}

void TLanguager::ApplyLocale() const
{
    // Reaches only QLocale objects default-constructed afterwards, so it must follow
    // SelectLanguage.
    QLocale::setDefault(LocaleOf(Index()));
}

int TLanguager::Index() const
{
    const std::lock_guard guard(m_lock);
    return m_index;
}

QString TLanguager::FileName() const
{
    const std::lock_guard guard(m_lock);
    return m_fileName;
}

QString TLanguager::HelpFile() const
{
    const std::lock_guard guard(m_lock);
    return m_helpFile;
}

QString TLanguager::GetText(const QString &key) const
{
    return Guarded(kTagGetText, [&] {
        // ReadString cuts the raw value, so an escape such as \n still counts as two characters
        // towards the limit.
        return ProcessText(IniFile(FileName()).ReadString(kCommonSection, key));
    });
}

QStringList TLanguager::GetLines(const QString &key) const
{
    // ProcessText writes line breaks as CR LF, hence the separator. A missing key gives a list
    // with one empty string, not an empty list.
    return GetText(key).split(QStringLiteral("\r\n"));
}

QList<FormLine> TLanguager::ReadFormLines(const QString &formName) const
{
    return Guarded(kTagReadFormLines, [&] {
        // The pattern is not anchored: "A.B.C = x" matches as component B and property C. A line
        // with nothing after "=" does not match.
        static const QRegularExpression pattern(QStringLiteral("(\\w+)\\.(\\w+)\\s*=\\s*(.+)"));
        QList<FormLine> lines;
        for (const QString &line : IniFile(FileName()).ReadSection(formName)) {
            const QRegularExpressionMatch match = pattern.match(line);
            if (!match.hasMatch())
                continue;
            lines.append({match.captured(1).trimmed(), match.captured(2).trimmed(),
                          ProcessText(match.captured(3))});
        }
        return lines;
    });
}

QString TLanguager::ProcessText(const QString &text)
{
    // Trimming comes before the quotes are taken off, so blanks inside single quotes survive.
    QString result = TrimControls(text);
    result.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    result.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    result.replace(QStringLiteral("''"), QStringLiteral("'"));
    if (result.startsWith(QLatin1Char('\''))) {
        // Text behind the closing quote is dropped; without a closing quote the text stays as it
        // is.
        const qsizetype close = result.indexOf(QLatin1Char('\''), 1);
        if (close > 1)
            return result.mid(1, close - 1);
    }
    return result;
}

} // namespace quorbis
