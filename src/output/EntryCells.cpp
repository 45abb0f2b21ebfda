/*
 * Turns entry records into the text of table cells and puts them in the Files list's order.
 * EntryCellText picks the text for one column, with the date and type helpers here;
 * FilesListColumns gives the columns and InFilesListOrder the rows, so a caller that uses both
 * matches the Files list. Dates and type names follow the default QLocale at the time of the call,
 * so the same record can read differently after a change of language.
 */
#include "output/EntryCells.h"

#include "shell/ShrUtils.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <algorithm>

namespace quorbis {

namespace {

QString LongTimeFormat(const QLocale &locale)
{
    // The long format of some locales names the zone; stored times have none.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

} // namespace

QString EntryDateText(DateTime value)
{
    const QDateTime moment = DateTimeToQDateTime(value);
    if (!moment.isValid())
        return {};
    const QLocale locale;
    QString text = locale.toString(moment.date(), QLocale::ShortFormat);
    // Midnight counts as a date without a time, so an entry stamped exactly 00:00:00 shows its
    // date alone.
    if (moment.time() != QTime(0, 0))
        text += QLatin1Char(' ') + locale.toString(moment.time(), LongTimeFormat(locale));
    return text;
}

// Recognises a PDF date and shows it in local time; a value that does not match, or names an
// impossible date or time such as month 13, comes back unchanged. D:20240315103000+02'00' is 10:30
// two hours ahead of UTC, so 08:30 UTC before the turn to local time.
QString PropertyValueText(const QString &value)
{
    static const QRegularExpression pdfDate(QStringLiteral(
        "^D:(\\d{4})(\\d\\d)?(\\d\\d)?(\\d\\d)?(\\d\\d)?(\\d\\d)?(?:(Z)|([+-])(\\d\\d)'?(\\d\\d)?'?)?$"));
    const QRegularExpressionMatch match = pdfDate.match(value.trimmed());
    if (!match.hasMatch())
        return value;
    // Parts left out take the value given as absent, 1 for month and day and 0 for the time:
    // D:2024 becomes 1 January 2024, 00:00.
    const auto field = [&match](int group, int absent) {
        return match.capturedView(group).isEmpty() ? absent : match.capturedView(group).toInt();
    };
    const QDate date(field(1, 0), field(2, 1), field(3, 1));
    const QTime time(field(4, 0), field(5, 0), field(6, 0));
    if (!date.isValid() || !time.isValid())
        return value;
    // Without a zone the time is the writer's local one, taken as ours.
    QDateTime moment(date, time);
    if (match.hasCaptured(7)) {
        moment = QDateTime(date, time, Qt::UTC);
    } else if (match.hasCaptured(8)) {
        // In seconds: -05'30' gives (5 * 60 + 30) * 60 = 19800, negated for the minus sign.
        const int offset = (field(9, 0) * 60 + field(10, 0)) * 60;
        moment = QDateTime(date, time, Qt::OffsetFromUTC, match.captured(8) == QLatin1String("-") ? -offset : offset);
    }
    return QLocale().toString(moment.toLocalTime(), QLocale::ShortFormat);
}

QString EntryTypeName(const QString &name, bool isFolder)
{
    // By the whole name: "a.tar.gz", "Makefile" and "README" have types of their own
    // that the last extension alone would miss. The comment is translated on every
    // call; kept per type.
    static const QMimeDatabase mimes;
    static QHash<QString, QString> cache;
    // MatchExtension looks at the name alone, so the entry need not exist on disk.
    const QMimeType type = isFolder ? mimes.mimeTypeForName(QStringLiteral("inode/directory"))
                                    : mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // Keyed by the locale too: the comment follows the interface's language.
    const QString key = QLocale().name() + QLatin1Char(' ') + type.name();
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const QString comment = type.comment();
    cache.insert(key, comment);
    return comment;
}

// Doubles as the sort rank in InFilesListOrder: folders 0, volumes 1, the rest 2. The volume bit
// is tested first, so a record with both bits set counts as a volume.
int EntryKind(const TQORBFile &file)
{
    if (file.Attributes & faVolume)
        return 1;
    return (file.Attributes & faDirectory) ? 0 : 2;
}

QString EntryCellText(const TQORBFile &file, EntryColumn column, const QString &folder)
{
    switch (column) {
    case EntryColumn::Name: return file.Name;
    case EntryColumn::Folder: return folder;
    case EntryColumn::Size: return FormatKB(file.FileSize);
    case EntryColumn::Attributes:
        // An unreadable file gets an empty cell here, not the question marks AttributesToText has
        // for it.
        return (file.Attributes & faUnreadable) ? QString() : AttributesToText(file.Attributes);
    case EntryColumn::Created: return EntryDateText(file.Created);
    case EntryColumn::Modified: return EntryDateText(file.Modified);
    case EntryColumn::Accessed: return EntryDateText(file.Accessed);
    case EntryColumn::Attach: return AttachTypeToText(file.AttachType);
    case EntryColumn::Description: return EntryTypeName(file.Name, file.IsFolder());
    case EntryColumn::Comment: return file.Comment;
    }
    return {};
}

const std::vector<EntryColumn> &FilesListColumns()
{
    static const std::vector<EntryColumn> columns = {
        EntryColumn::Name, EntryColumn::Size, EntryColumn::Attributes, EntryColumn::Created,
        EntryColumn::Modified, EntryColumn::Accessed, EntryColumn::Attach, EntryColumn::Description,
        EntryColumn::Comment};
    return columns;
}

QString EntryColumnCaption(EntryColumn column)
{
    // Indexed by the enumerator's number, so the order here must follow EntryColumn's.
    static const char *const captions[] = {"Name", "Folder", "Size", "Attributes", "Created",
                                           "Modified", "Accessed", "Attach", "Description", "Comment"};
    return QString::fromLatin1(captions[static_cast<int>(column)]);
}

// The pointers refer to records that the list goes on owning, so they are good only while it keeps
// them.
std::vector<const TQORBFile *> InFilesListOrder(const TQORBFileList &records)
{
    std::vector<const TQORBFile *> rows;
    for (int i = 0; i < records.Count(); ++i)
        rows.push_back(&records.Items(i));
    QCollator names;
    names.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(rows.begin(), rows.end(), [&names](const TQORBFile *x, const TQORBFile *y) {
        const int kx = EntryKind(*x);
        const int ky = EntryKind(*y);
        if (kx != ky)
            return kx < ky;
        // Names that compare equal without regard to case fall back to the ID: Readme with ID 7
        // comes after README with ID 4.
        const int order = names.compare(x->Name, y->Name);
        return order != 0 ? order < 0 : x->ID < y->ID;
    });
    return rows;
}

} // namespace quorbis
