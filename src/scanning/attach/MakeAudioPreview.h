#pragma once
// The sound preview maker (attachment kind 'S'): up to 10 s of a sound stream or a
// tracker module, brought to 8000 Hz mono, faded in and out, stored as GSM 06.10
// frames. Decoding runs as fast as the machine allows; nothing waits in real time.

#include "scanning/ScanningParams.h"

#include <cstdint>
#include <vector>

namespace quorbis {

// Gates: sound streams and tracker modules.
inline constexpr char AudioStreamGate[] = "<mp3><mp2><wav><ogg>";
inline constexpr char AudioModuleGate[] = "<mod><s3m><xm><it>";

// Extractor. A file that cannot be opened or decoded gets no attachment. While it
// decodes, the control's percent runs from 0 to 100 (and is 0 again at the end); a set
// stop ends the capture after the current half second, and what was
// captured is still stored.
void MakeAudioPreview(const QString &fileName, TQORBFile &file, TScanningParams &params);

// Above 20 000 samples, fades the first and the last 8001 samples in and out
// linearly (sample i times i / 8000, to the nearest integer).
void FadePreview(std::vector<std::int16_t> &samples);

} // namespace quorbis
