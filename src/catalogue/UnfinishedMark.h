#pragma once
// The property a folder carries while the run that fills it (a scan, an import) has
// not reached its end, so that one stopped, failed or killed says so when the
// catalogue is opened again.

#include <QString>

namespace quorbis {

inline const QString kUnfinishedMarkName = QStringLiteral("Scan");
inline const QString kUnfinishedMarkValue = QStringLiteral("unfinished");

} // namespace quorbis
