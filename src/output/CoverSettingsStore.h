#pragma once
// The cover editor's settings as they are kept between sessions (key "CoverEditor"):
// sizes, picture paths, content kinds, part colours as 0x00BBGGRR integers, and the
// fonts in a text encoding of our own with their colours beside them.

#include "output/CoverSheet.h"

#include <QByteArray>
#include <cstdint>

namespace quorbis {

// Overwrites each setting that is stored; the pictures of the stored paths are
// loaded again (a file that cannot be decoded leaves its part without one).
void ReadCoverSettings(CoverSettings &settings);
void WriteCoverSettings(const CoverSettings &settings);

// A colour as the settings keep it: 0x00BBGGRR.
std::int32_t CoverColorValue(const QColor &color);
QColor CoverColorFromValue(std::int32_t value);

// Face, point size, weight, italic, underline and strike-out; decoding gives false
// for bytes that are not such an encoding.
QByteArray EncodeCoverFont(const QFont &font);
bool DecodeCoverFont(const QByteArray &bytes, QFont &font);

// A picture from a file in any format the image readers know; null when it cannot
// be decoded.
QImage LoadCoverPicture(const QString &path);

} // namespace quorbis
