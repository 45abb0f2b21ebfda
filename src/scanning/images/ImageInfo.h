#pragma once
// The image readers of the extractor chain: EXIF, IPTC and comments of JPEG files,
// EXIF of TIFF files, IPTC of Photoshop files, text chunks of PNG files. Each stops
// quietly at the first inconsistency and keeps what it added before.

#include "scanning/ScanningParams.h"

#include <QByteArrayView>

namespace quorbis {

// Extractors (gates "<jpg><jpeg>", "<tif><tiff>", "<psd><pdd>", "<png>").
void ReadJPGInfo(const QString &fileName, TQORBFile &file, TScanningParams &params);
void ReadTIFInfo(const QString &fileName, TQORBFile &file, TScanningParams &params);
void ReadPSDInfo(const QString &fileName, TQORBFile &file, TScanningParams &params);
void ReadPNGInfo(const QString &fileName, TQORBFile &file, TScanningParams &params);

// The same readers over a file's bytes.
void ReadJPGData(QByteArrayView data, TQORBFile &file);
void ReadTIFData(QByteArrayView data, TQORBFile &file);
void ReadPSDData(QByteArrayView data, TQORBFile &file);
void ReadPNGData(QByteArrayView data, TQORBFile &file);

} // namespace quorbis
