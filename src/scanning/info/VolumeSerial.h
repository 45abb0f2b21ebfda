#pragma once
// The volume serial of a block device: the file system's ID as libblkid reads it.

#include <QString>

namespace quorbis {

// The ID ("UUID" tag) of the file system on device ("/dev/sdb1"); "" when the device
// cannot be read or carries none.
QString VolumeId(const QString &device);

// The low 32 bits of an ID ("ABCD-1234", "0123456789ABCDEF", a UUID) as 8 upper-case
// hexadecimal digits; "" when the ID holds no hexadecimal digits.
QString VolumeSerialText(const QString &id);

// The serial text of the file system that holds path ("" when it cannot be read).
QString VolumeSerialOf(const QString &path);

} // namespace quorbis
