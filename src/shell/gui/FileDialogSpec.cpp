#include "shell/gui/FileDialogSpec.h"

#include <QFileDialog>
#include <QRegularExpression>

namespace quorbis {

namespace {

// "*.*" meant every file on the old platform; here it would miss names without a dot.
QString QtPatterns(const QString &patterns)
{
    QStringList list = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString &pattern : list) {
        pattern = pattern.trimmed();
        if (pattern == QStringLiteral("*.*"))
            pattern = QStringLiteral("*");
    }
    return list.join(QLatin1Char(' '));
}

} // namespace

FileDialogSpec::FileDialogSpec(const QString &name, QObject *owner)
    : QObject(owner)
{
    setObjectName(name);
}

QStringList FileDialogSpec::NameFilters() const
{
    // Qt reads the patterns from the parentheses, so the description's own ones go.
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = m_filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        description.remove(trailingPatterns);
        filters.append(description + QStringLiteral(" (") + QtPatterns(parts.at(i + 1))
                       + QLatin1Char(')'));
    }
    return filters;
}

void FileDialogSpec::ApplyTo(QFileDialog &dialog) const
{
    dialog.setWindowTitle(m_title);
    const QStringList filters = NameFilters();
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(m_defaultExt);
}

} // namespace quorbis
