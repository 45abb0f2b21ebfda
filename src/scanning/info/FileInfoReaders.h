#pragma once
// The file-information extractors of audio files, documents and programs, and the
// volume description of a scan's root entry. Each extractor tests its own gate,
// reads the file read-only and stops quietly at the first failure to open, seek or
// read, keeping what it has added so far.

#include "scanning/ScanningParams.h"

namespace quorbis {

// ID3v1 tag and first MPEG audio frame header; gate "<mp3><mp2>".
void ReadMP3Info(const QString &fileName, TQORBFile &file, TScanningParams &params);
// Vorbis comments of the first pages; gate "<ogg>".
void ReadOGGInfo(const QString &fileName, TQORBFile &file, TScanningParams &params);
// Audio-CD track files in the root folder of an optical drive; gate "<cda>".
void ReadCDAInfo(const QString &fileName, TQORBFile &file, TScanningParams &params);
// The track-file reading of ReadCDAInfo without the test of where the file lies.
void ReadCDATrack(const QString &fileName, TQORBFile &file, TScanningParams &params);
// Version resource of PE programs and libraries; gate "<exe><dll><bpl><ocx>".
void ReadEXEInfo(const QString &fileName, TQORBFile &file, TScanningParams &params);
// Title, base and meta elements of the first 4096 bytes; gate "<htm><html><shtm><shtml>".
void ReadHTMInfo(const QString &fileName, TQORBFile &file, TScanningParams &params);
// The document information dictionary; gate "<pdf>".
void ReadPDFInfo(const QString &fileName, TQORBFile &file, TScanningParams &params);
// Summary property sets of compound documents; gate "<doc><xls><dot><wiz>".
void ReadDOCInfo(const QString &fileName, TQORBFile &file, TScanningParams &params);

// Marks rootEntry as a volume root and adds "PATH", "ID", "Volume name" and
// "File system" for folderPath.
void ReadVolumeInfo(const QString &folderPath, TQORBFile &rootEntry);

} // namespace quorbis
