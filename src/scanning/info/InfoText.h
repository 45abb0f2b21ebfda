#pragma once
// Small text helpers the extractors share.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace quorbis {

// True when the extension key of fileName occurs in gate ("<mp3><mp2>").
bool PassesGate(const QString &fileName, const char *gate);

// Leading and trailing blanks and control characters removed.
QString TrimText(const QString &text);
// TrimText, then every CR and LF inside removed (not replaced).
QString CleanText(const QString &text);

// seconds as a time of day in the locale's long time format with a 24-hour clock
// and no zone; wraps at 24 hours.
QString TimeOfDayText(qint64 seconds);

// Bytes that are valid UTF-8 as such, any other bytes as Latin-1, so that nothing
// is lost from sources that name no encoding.
QString BytesToText(QByteArrayView bytes);

// Single-byte (or any iconv-known) text in the code page codeName; Latin-1 when
// the code page is unknown to iconv.
QString CodePageToText(QByteArrayView bytes, const QByteArray &codeName);

// The bytes before the first zero byte.
QByteArrayView UpToZero(QByteArrayView bytes);

} // namespace quorbis
