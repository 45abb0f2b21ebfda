/*
 * Reads the 44-byte header of audio-CD track files, adding four properties to the entry and one
 * row to the track table in params. ReadCDAInfo applies the gate and drive tests, then
 * ReadCDATrack does the reading.
 */
#include "scanning/info/FileInfoReaders.h"

#include "scanning/ByteCursor.h"
#include "scanning/SourceFile.h"
#include "scanning/info/DriveKind.h"
#include "scanning/info/InfoText.h"

#include <QFileInfo>

namespace quorbis {

namespace {

// Minute, second and frame of a position field (frame, second, minute, unused).
struct DiscTime {
    explicit DiscTime(ByteCursor &cursor) : frame(cursor.U8()), second(cursor.U8()), minute(cursor.U8())
    {
        (void)cursor.U8();
    }
    int Seconds() const { return minute * 60 + second; }
    // 75 frames make a second and 4500 a minute: 2 minutes, 30 seconds and 10 frames give 11260.
    int Frames() const { return minute * 4500 + second * 75 + frame; }
    // Members are initialized in this order, whatever the constructor lists, so it must stay the
    // order of the bytes.
    int frame, second, minute;
};

} // namespace

void ReadCDATrack(const QString &fileName, TQORBFile &file, TScanningParams &params)
{
    SourceFile source(fileName);
    QByteArray head(44, '\0');
    if (!source.IsOpen() || source.Size() < 44 || !source.ReadExact(head.data(), 44))
        return;
    ByteCursor cursor(head);
    // The tests run left to right and move the cursor as they go; reordering them would read the
    // wrong fields.
    if (cursor.Bytes(4) != QByteArrayView("RIFF") || !cursor.Skip(4) || cursor.Bytes(8) != QByteArrayView("CDDAfmt ") ||
        !cursor.Skip(4) || cursor.U16LE() != 1)
        return;
    const int track = cursor.U16LE();
    const std::uint32_t serial = cursor.U32LE();
    cursor.Skip(8);
    const DiscTime start(cursor);
    const DiscTime length(cursor);
    file.AddProperty(QStringLiteral("Audio serial"), QStringLiteral("%1").arg(serial, 8, 16, QLatin1Char('0')).toUpper());
    file.AddProperty(QStringLiteral("Track number"), QString::number(track));
    file.AddProperty(QStringLiteral("Track offset"), TimeOfDayText(start.Seconds()));
    file.AddProperty(QStringLiteral("Track length"), TimeOfDayText(length.Seconds()));
    // With a full table the properties above stay and just the row is left out.
    if (params.TrackCount < 0 || params.TrackCount >= static_cast<int>(params.TrackStart.size()))
        return;
    const auto index = static_cast<std::size_t>(params.TrackCount);
    // One index fills the three arrays, so start, length and entry ID stay matched.
    params.TrackStart[index] = start.Frames();
    params.TrackLength[index] = length.Frames();
    params.TrackEntry[index] = file.ID;
    ++params.TrackCount;
}

void ReadCDAInfo(const QString &fileName, TQORBFile &file, TScanningParams &params)
{
    if (!PassesGate(fileName, "<cda>"))
        return;
    const QString folder = QFileInfo(fileName).path();
    if (!IsVolumeRoot(folder) || !IsOpticalDrive(folder))
        return;
    ReadCDATrack(fileName, file, params);
}

} // namespace quorbis
