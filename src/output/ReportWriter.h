#pragma once
// The three report formats of a folder listing: an HTML page, an XML document and
// a comma-separated text. A report is a list of lines saved in one piece, every
// line (the last one too) ending with CR LF, in UTF-8.

#include "entry/QORBFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace quorbis {

// What a report lists: the column captions and, per row, one text per column.
struct ReportTable {
    QStringList captions;
    std::vector<QStringList> rows;
};

// "&", "<", ">" and the double quote as entities.
QString EscapeMarkup(const QString &text);
// The item of a comma-text: quoted, inner quotes doubled, when it holds a blank, a
// control character, a double quote or a comma; as it is otherwise.
QString CommaTextItem(const QString &text);

// title is the page's title, heading the folder's catalogue path.
QStringList HtmlReportLines(const QString &title, const QString &heading, const ReportTable &table);
// Characters XML 1.0 forbids (control characters but tab, CR and LF, and the
// non-characters U+FFFE and U+FFFF) are left out so that the document stays well-formed.
QStringList XmlReportLines(const ReportTable &table);
QStringList TextReportLines(const ReportTable &table);

// The lines joined, each followed by CR LF, as UTF-8.
QByteArray ReportBytes(const QStringList &lines);
// Saves the lines into the file (replacing it); false when it could not be written.
bool SaveReport(const QString &fileName, const QStringList &lines);

} // namespace quorbis
