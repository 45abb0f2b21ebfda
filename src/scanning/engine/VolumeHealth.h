#pragma once
#include "scanning/engine/VolumeVerify.h"

#include <QJsonObject>
#include <QString>
#include <cstdint>

namespace quorbis {

// The last verification of a volume, kept in the catalogue's table of values (name
// "Health.<volumeId>", text the date-time it ended, blob a JSON object) where
// readers that do not know it pass it by.
class VolumeHealth {
public:
    static QString ValueName(std::int32_t volumeId);
    static QJsonObject ToJson(const VerifyResult &result, const QString &when);
    static void Save(TQORBDatabase &database, std::int32_t volumeId, const VerifyResult &result);
    // The stored record; empty when the volume was never verified.
    static QJsonObject Load(TQORBDatabase &database, std::int32_t volumeId);
};

} // namespace quorbis
