#include "cli/CliCommand.h"

#include <algorithm>

CliArgs::CliArgs(const QStringList &raw, const std::vector<CliOption> &options)
{
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QString &arg = raw.at(i);
        if (!arg.startsWith(QStringLiteral("--")) || arg == QStringLiteral("--")) {
            m_positional << arg;
            continue;
        }
        QString name = arg;
        std::optional<QString> inlineValue;
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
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

namespace {
std::vector<CliCommandInfo> &Commands()
{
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
