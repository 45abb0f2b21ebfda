/*
 * Turns the raw words after a command's name into positionals and an option map, and keeps the
 * table of registered commands. The CliArgs constructor settles which options exist and which take
 * values; the accessors convert and check a value when a command asks for it, so bad text surfaces
 * as a CliUsageError at that point. CliRegistry::Find and All hand out pointers into the vector
 * that Add appends to, so registration must be finished before such a pointer is kept.
 */
#include "cli/CliCommand.h"

#include "shell/ShrUtils.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>

namespace quorbis {

CliArgs::CliArgs(const QStringList &raw, const std::vector<CliOption> &options)
{
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QString &arg = raw.at(i);
        // A lone "--" is an ordinary positional and does not end the options. Words with a single
        // dash land here too, so "-5" reaches IdAt, which refuses it as negative.
        if (!arg.startsWith(QStringLiteral("--")) || arg == QStringLiteral("--")) {
            m_positional << arg;
            continue;
        }
        QString name = arg;
        std::optional<QString> inlineValue;
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // Only the first '=' splits: "--name=a=b" gives the value "a=b", and "--name=" gives an
        // empty value that still counts as given.
        if (eq > 0) {
            name = arg.left(eq);
            inlineValue = arg.mid(eq + 1);
        }
        const auto option = std::find_if(options.begin(), options.end(),
                                         [&](const CliOption &o) { return o.name == name; });
        if (option == options.end())
            throw CliUsageError(QStringLiteral("unknown option %1").arg(name));
        if (!option->takesValue) {
            if (inlineValue)
                throw CliUsageError(QStringLiteral("option %1 takes no value").arg(name));
            m_values[name] = QString();
            continue;
        }
        if (inlineValue) {
            m_values[name] = *inlineValue;
        } else {
            if (i + 1 >= raw.size())
                throw CliUsageError(QStringLiteral("option %1 needs a value").arg(name));
            // The next word is taken whatever it looks like, even with a leading "--"; advancing i
            // keeps it from being parsed again. A repeated option keeps its last value.
            m_values[name] = raw.at(++i);
        }
    }
}

QString CliArgs::Positional(int index, const QString &fallback) const
{
    return index < m_positional.size() ? m_positional.at(index) : fallback;
}

QString CliArgs::Value(const QString &option, const QString &fallback) const
{
    const auto it = m_values.find(option);
    return it == m_values.end() ? fallback : it->second;
}

int CliArgs::IdAt(int index, int fallback) const
{
    if (index >= m_positional.size())
        return fallback;
    bool ok = false;
    const int id = m_positional.at(index).toInt(&ok);
    if (!ok || id < 0)
        throw CliUsageError(QStringLiteral("not an entry ID: %1").arg(m_positional.at(index)));
    return id;
}

int CliArgs::Number(const QString &option, int low, int high) const
{
    bool ok = false;
    // An option that was not given reads as "", which fails the conversion, so optional numbers
    // need a Has check first.
    const int value = Value(option).toInt(&ok);
    if (!ok || value < low || value > high)
        throw CliUsageError(QStringLiteral("%1 takes a whole number from %2 to %3").arg(option).arg(low).arg(high));
    return value;
}

double CliArgs::Date(const QString &option, double absent) const
{
    if (!Has(option))
        return absent;
    const QString text = Value(option);
    // Ten characters mean a date alone, taken as midnight: "2024-05-01" becomes
    // 2024-05-01T00:00:00.
    const QDateTime value = text.size() == 10 ? QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0))
                                              : QDateTime::fromString(text, Qt::ISODate);
    if (!value.isValid())
        throw CliUsageError(QStringLiteral("%1 takes YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS").arg(option));
    return QDateTimeToDateTime(value);
}

int CliArgs::Choice(const QString &option, const QStringList &choices) const
{
    const qsizetype index = choices.indexOf(Value(option));
    if (index < 0)
        throw CliUsageError(QStringLiteral("%1 takes one of: %2").arg(option, choices.join(QStringLiteral(", "))));
    return static_cast<int>(index);
}

namespace {
std::vector<CliCommandInfo> &Commands()
{
    // Built on first use, so a static CliRegistration in another source file can add to it
    // whatever the order of static initialisation.
    static std::vector<CliCommandInfo> commands;
    return commands;
}
} // namespace

void CliRegistry::Add(CliCommandInfo info)
{
    Commands().push_back(std::move(info));
}

const CliCommandInfo *CliRegistry::Find(const QString &name)
{
    for (const CliCommandInfo &info : Commands())
        if (info.name == name)
            return &info;
    return nullptr;
}

std::vector<const CliCommandInfo *> CliRegistry::All()
{
    std::vector<const CliCommandInfo *> all;
    for (const CliCommandInfo &info : Commands())
        all.push_back(&info);
    return all;
}

} // namespace quorbis
