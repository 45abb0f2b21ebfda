#pragma once
// The image preview maker of the extractor chain: "Dimensions" and a small JPEG
// thumbnail as the entry's 'I' attachment.

#include "scanning/ScanningParams.h"

#include <QSize>

namespace quorbis {

// Longest side of a preview, in pixels.
constexpr int kPreviewSide = 128;

// The size of the preview of an image of the given size: the longer side cut to
// kPreviewSide, the other in proportion (rounded); smaller images keep their size.
QSize PreviewSize(const QSize &imageSize);

// Extractor (gate "<bmp><dib><rle><jpg><jpeg><jpe><jfif><gif><emf><wmf><tiff><tif><png><ico>").
void MakeImagePreview(const QString &fileName, TQORBFile &file, TScanningParams &params);

} // namespace quorbis
