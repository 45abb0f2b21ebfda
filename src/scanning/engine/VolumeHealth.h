#pragma once
#include "scanning/engine/VolumeVerify.h"

#include <QJsonObject>
#include <QString>
#include <cstdint>

namespace quorbis {

// The last verification of a volume written as its health record
// (catalogue/HealthRecord.h, where it is read back).
class VolumeHealth {
public:
    static QJsonObject ToJson(const VerifyResult &result, const QString &when);
    static void Save(TQORBDatabase &database, std::int32_t volumeId, const VerifyResult &result);
};

} // namespace quorbis
