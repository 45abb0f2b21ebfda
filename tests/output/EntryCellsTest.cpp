/*
 * Checks what PropertyValueText returns for a stored value: text that parses as a PDF date comes
 * back as local date and time in the locale's short format, and other text comes back as it was.
 */
#include "output/EntryCells.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>

namespace quorbis {
namespace {

QString LocalText(const QDateTime &moment)
{
    return QLocale().toString(moment.toLocalTime(), QLocale::ShortFormat);
}

TEST(EntryCellsTest, PdfDatesShowAsDatesOtherValuesUnchanged)
{
    const QDate date(2025, 2, 8);
    // Offsets are in seconds, so -05'30 is -(5 * 3600 + 30 * 60) = -19800. Without a zone the
    // value is local time, and absent parts fall back to January, the 1st and midnight.
    const struct {
        const char *value;
        QString shown;
    } cases[] = {
        {"D:20250208122304Z", LocalText(QDateTime(date, QTime(12, 23, 4), Qt::UTC))},
        {"D:20250208122304+01'00'", LocalText(QDateTime(date, QTime(12, 23, 4), Qt::OffsetFromUTC, 3600))},
        {"D:20250208122304-05'30", LocalText(QDateTime(date, QTime(12, 23, 4), Qt::OffsetFromUTC, -19800))},
        {"D:20250208", LocalText(QDateTime(date, QTime(0, 0)))},
        {"D:2025", LocalText(QDateTime(QDate(2025, 1, 1), QTime(0, 0)))},
        // Not a date: kept as stored.
        {"D:20251308", QStringLiteral("D:20251308")},
        {"D:2025x", QStringLiteral("D:2025x")},
        {"Draft", QStringLiteral("Draft")},
        {"", QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PropertyValueText(QString::fromLatin1(c.value)), c.shown) << c.value;
}

} // namespace
} // namespace quorbis
