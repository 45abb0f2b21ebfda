#include "scanning/archives/ArchiveReaders.h"

#include "entry/QORBFile.h"
#include "scanning/archives/Archiver.h"

#include <algorithm>
#include <optional>

namespace quorbis {

namespace {

constexpr QByteArrayView kZipLocal("PK\x03\x04", 4);
constexpr QByteArrayView kZipCentralSignature("PK\x01\x02", 4);
constexpr QByteArrayView kZipEndSignature("PK\x05\x06", 4);
constexpr QByteArrayView kRarMarker("Rar!\x1A\x07\x00", 7);
constexpr QByteArrayView kAceSignature("**ACE**", 7);
constexpr QByteArrayView kSqzSignature("HLSQZ1", 6);

constexpr std::uint32_t kZipCentral = 0x02014B50;
constexpr std::uint32_t kZipLocalValue = 0x04034B50;
constexpr std::uint32_t kZipEnd = 0x06054B50;
constexpr std::uint32_t kZoo = 0xFDC4A7DC;
constexpr std::uint32_t kNoSize32 = 0xFFFFFFFF;
constexpr std::uint8_t kArjHostUnix = 2;

DateTime DosWords(std::uint16_t time, std::uint16_t date)
{
    return DosDateTimeToDateTime(static_cast<std::uint32_t>(date) << 16 | time);
}

// Paths of HA and LZH use byte 0xFF as the folder separator.
QByteArray WithBackslashes(QByteArray bytes)
{
    return bytes.replace('\xFF', '\\');
}

// --- ZIP ---

// The ZIP64 extra field (ID 1) holds the 64-bit sizes that the 32-bit fields mark
// with 0xFFFFFFFF, original size first.
void ApplyZip64(const QByteArray &extra, TArchiveFile &member)
{
    const HeaderFields fields(extra);
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const std::uint16_t id = fields.U16(at);
        const std::uint16_t length = fields.U16(at + 2);
        if (id == 1) {
            qsizetype value = at + 4;
            const qsizetype end = std::min(value + length, extra.size());
            if (member.Size == kNoSize32 && value + 8 <= end) {
                member.Size = static_cast<std::int64_t>(fields.U64(value) & 0x7FFFFFFFFFFFFFFF);
                value += 8;
            }
            if (member.PackedSize == kNoSize32 && value + 8 <= end)
                member.PackedSize = static_cast<std::int64_t>(fields.U64(value) & 0x7FFFFFFFFFFFFFFF);
            return;
        }
        at += 4 + length;
    }
}

// General-purpose flag bit 11: the name and comment are UTF-8 already.
QString ZipText(const TArchiver &archive, const QByteArray &bytes, std::uint16_t flags)
{
    return (flags & 0x800) != 0 ? QString::fromUtf8(bytes) : archive.Text(bytes);
}

bool ReadZipCentral(TArchiver &archive)
{
    const HeaderFields head = archive.ReadHeader(42);
    const QByteArray name = archive.Read(head.U16(24));
    const QByteArray extra = archive.Read(head.U16(26));
    const QByteArray comment = archive.Read(head.U16(28));
    if (archive.Short())
        return false;
    const std::uint16_t flags = head.U16(4);
    TArchiveFile member;
    member.Name = ZipText(archive, FixedText(name), flags);
    member.Comment = ZipText(archive, FixedText(comment), flags);
    member.Date = DosWords(head.U16(8), head.U16(10));
    member.PackedSize = head.U32(16);
    member.Size = head.U32(20);
    ApplyZip64(extra, member);
    // Only the DOS half: archives made on Unix keep the file mode in the high half.
    member.Attributes = head.U32(34) & 0xFFFF;
    return archive.Add(member);
}

// Moves to the first central directory entry, found from the end record (the
// last one in the final 64 KB); false when there is none or when it does not lie
// after the current position (a damaged file would send the walk round in a loop).
bool SeekZipCentral(TArchiver &archive)
{
    const qint64 current = archive.Pos();
    constexpr qint64 kEndSize = 22;
    const qint64 lowest = std::max<qint64>(0, archive.Size() - kEndSize - 65535);
    for (qint64 pos = archive.Size() - kEndSize; pos >= lowest; --pos) {
        if (!archive.HasAt(pos, kZipEndSignature))
            continue;
        archive.SeekTo(pos + 4);
        const HeaderFields end = archive.ReadHeader(18);
        // Counted back from the end record, so a prefix before the archive does
        // not matter.
        const qint64 start = pos - static_cast<qint64>(end.U32(8));
        return !archive.Short() && start > current && archive.HasAt(start, kZipCentralSignature)
               && archive.SeekTo(start);
    }
    return false;
}

bool SkipZipLocal(TArchiver &archive)
{
    const HeaderFields head = archive.ReadHeader(26);
    archive.Skip(head.U16(22));
    const QByteArray extra = archive.Read(head.U16(24));
    if (archive.Short())
        return false;
    TArchiveFile sizes;
    sizes.PackedSize = head.U32(14);
    sizes.Size = head.U32(18);
    ApplyZip64(extra, sizes);
    const bool descriptor = (head.U16(2) & 0x8) != 0;
    // Written with a data descriptor the sizes come after the data, so the data
    // cannot be skipped: the central directory lists every member instead.
    if (descriptor && sizes.PackedSize == 0)
        return SeekZipCentral(archive);
    archive.Skip(sizes.PackedSize);
    if (descriptor)
        archive.Skip(12);
    return true;
}

// --- ARJ ---

struct ArjHeader {
    HeaderFields Fixed{QByteArray()};
    QByteArray Name;
    QByteArray Comment;
};

// The fixed part is as long as its first byte says (arj 3.x writes more than 30
// bytes); then name, comment, CRC and the extended headers.
bool ReadArjHeader(TArchiver &archive, ArjHeader &header)
{
    const std::uint8_t fixedSize = archive.U8();
    if (fixedSize < 30)
        return false;
    archive.Skip(-1);
    header.Fixed = archive.ReadHeader(fixedSize);
    if (fixedSize < 34 && (header.Fixed.U8(4) & 0x8) != 0)
        archive.Skip(4);
    header.Name = archive.ZString();
    header.Comment = archive.ZString();
    archive.Skip(4);
    const std::uint16_t extended = archive.U16();
    if (extended != 0)
        archive.Skip(extended + 4);
    return !archive.Short();
}

bool ArjHeaderFollows(TArchiver &archive)
{
    const std::uint16_t id = archive.U16();
    const std::uint16_t size = archive.U16();
    return !archive.Short() && id == 0xEA60 && size <= 2600;
}

// --- LZH ---

struct LzhNames {
    QByteArray Name;
    QByteArray Path;
    QByteArray Comment;
    std::int64_t HeadersSize = 0;
};

// Extended headers: a 16-bit size (0 ends them), a type byte, size - 3 bytes.
bool ReadLzhExtended(TArchiver &archive, LzhNames &names)
{
    for (;;) {
        const std::uint16_t size = archive.U16();
        if (archive.Short() || size == 0)
            return !archive.Short();
        if (size < 3)
            return false;
        const std::uint8_t type = archive.U8();
        const QByteArray data = archive.Read(size - 3);
        names.HeadersSize += size;
        if (type == 1)
            names.Name = data;
        else if (type == 2)
            names.Path = data;
        else if (type == 0x3F)
            names.Comment = data;
    }
}

// --- Quantum ---

// One byte, or with bit 7 set the low seven bits plus 128 times a second byte.
int QuantumLength(TArchiver &archive)
{
    const std::uint8_t first = archive.U8();
    if ((first & 0x80) == 0)
        return first;
    return (first & 0x7F) + 128 * archive.U8();
}

// --- TAR ---

constexpr qsizetype kTarBlock = 512;
// Extended headers beyond this are not read (real ones hold a few names).
constexpr std::int64_t kTarExtendedLimit = 1 << 20;

// A numeric field: octal digits after any leading blanks, up to the first other
// byte (writers end the digits with a blank, a NUL or both). GNU tar writes a
// number too large for the digits in base 256, marked by the first byte's top
// bit; a negative or absurd one gives 0.
std::int64_t TarNumber(QByteArrayView field)
{
    if (!field.isEmpty() && (static_cast<std::uint8_t>(field[0]) & 0x80) != 0) {
        if (static_cast<std::uint8_t>(field[0]) != 0x80)
            return 0;
        std::int64_t value = 0;
        for (const char byte : field.sliced(1)) {
            if (value >> 54 != 0)
                return 0;
            value = value << 8 | static_cast<std::uint8_t>(byte);
        }
        return value;
    }
    qsizetype at = 0;
    while (at < field.size() && field[at] == ' ')
        ++at;
    std::int64_t value = 0;
    for (; at < field.size() && field[at] >= '0' && field[at] <= '7'; ++at)
        value = value * 8 + (field[at] - '0');
    return value;
}

// What extended headers say about members: a pax 'x' header or a GNU long name
// about the next one, a pax 'g' header about all that follow.
struct TarExtended {
    QByteArray Path;
    std::optional<std::int64_t> Size;
};

// pax records "length key=value\n", length counting the whole record. Only the
// keys that change how the member is listed are kept; a malformed record ends
// the reading.
void ReadPaxRecords(QByteArrayView records, TarExtended &extended)
{
    while (!records.isEmpty()) {
        const qsizetype blank = records.indexOf(' ');
        bool ok = false;
        const qsizetype length = blank > 0 ? records.first(blank).toLongLong(&ok) : 0;
        if (!ok || length <= blank + 1 || length > records.size() || records[length - 1] != '\n')
            return;
        const QByteArrayView record = records.sliced(blank + 1, length - blank - 2);
        records = records.sliced(length);
        const qsizetype equals = record.indexOf('=');
        if (equals < 0)
            return;
        const QByteArrayView key = record.first(equals);
        const QByteArrayView value = record.sliced(equals + 1);
        if (key == "path") {
            extended.Path = value.toByteArray();
        } else if (key == "size") {
            const std::int64_t size = value.toLongLong(&ok);
            if (ok && size >= 0)
                extended.Size = size;
        }
    }
}

// The bytes of an extended header's data (empty when it is too large to be one).
QByteArray ReadTarData(TArchiver &archive, std::int64_t size)
{
    return size <= kTarExtendedLimit ? archive.Read(size) : QByteArray();
}

// The name field, after the POSIX ustar prefix field when there is one (GNU
// tar's own format keeps other fields there, with another magic).
QByteArray TarHeaderName(const QByteArray &head)
{
    const QByteArray name = FixedText(head.left(100));
    if (head.mid(257, 6) != QByteArrayView("ustar\0", 6))
        return name;
    const QByteArray prefix = FixedText(head.mid(345, 155));
    return prefix.isEmpty() ? name : prefix + '/' + name;
}

bool IsTarMember(char type)
{
    return type == '\0' || (type >= '0' && type <= '7');
}

} // namespace

void ReadZip(TArchiver &archive)
{
    if (!archive.Search(kZipLocal))
        return;
    archive.Skip(-kZipLocal.size());
    for (;;) {
        archive.ClearShort();
        const std::uint32_t signature = archive.U32();
        if (archive.Short())
            return;
        if (signature == kZipCentral) {
            if (!ReadZipCentral(archive))
                return;
        } else if (signature == kZipLocalValue) {
            if (!SkipZipLocal(archive))
                return;
        } else if (signature == kZipEnd) {
            const HeaderFields end = archive.ReadHeader(18);
            archive.Skip(end.U16(16));
        } else {
            return;
        }
    }
}

void ReadRar(TArchiver &archive)
{
    if (!archive.Search(kRarMarker))
        return;
    const HeaderFields main = archive.ReadHeader(13);
    if (archive.Short() || main.U8(2) != 0x73)
        return;
    archive.Skip(main.U16(5) - 13);
    for (;;) {
        archive.ClearShort();
        const qint64 start = archive.Pos();
        const HeaderFields head = archive.ReadHeader(7);
        const std::uint8_t type = head.U8(2);
        if (archive.Short() || type < 0x72 || type > 0x78)
            return;
        const std::uint16_t size = head.U16(5);
        if (type == 0x74) {
            archive.SeekTo(start);
            const HeaderFields file = archive.ReadHeader(32);
            const std::uint16_t nameLength = file.U16(26);
            const QByteArray name = archive.Read(nameLength);
            const int rest = size - nameLength - 32;
            if (archive.Short() || rest < 0)
                return;
            archive.Skip(rest);
            TArchiveFile member;
            member.Name = archive.Text(FixedText(name));
            member.PackedSize = file.U32(7);
            member.Size = file.U32(11);
            member.Date = DosDateTimeToDateTime(file.U32(20));
            member.Attributes = file.U32(28);
            archive.Skip(member.PackedSize);
            if (!archive.Add(member))
                return;
        } else if ((head.U16(3) & 0x8000) != 0) {
            const std::uint32_t added = archive.U32();
            if (size < 11)
                return;
            archive.Skip(static_cast<qint64>(added) + size - 11);
        } else {
            // A head shorter than itself would read the same head forever.
            if (size < 7)
                return;
            archive.Skip(size - 7);
        }
    }
}

void ReadAce(TArchiver &archive)
{
    if (!archive.Search(kAceSignature))
        return;
    const qint64 start = archive.Pos() - kAceSignature.size() - 7;
    if (!archive.SeekTo(start))
        return;
    const HeaderFields main = archive.ReadHeader(30);
    const std::uint16_t mainFlags = main.U16(5);
    if (archive.Short() || main.U8(4) != 0 || (mainFlags & 0x1) != 0)
        return;
    if ((mainFlags & 0x1000) != 0)
        archive.Skip(archive.U8());
    if ((mainFlags & 0x2) != 0)
        archive.Skip(archive.U16());
    if (!archive.SeekTo(start + 4 + main.U16(2)))
        return;
    for (;;) {
        archive.ClearShort();
        const qint64 block = archive.Pos();
        const std::uint8_t type = archive.ReadHeader(5).U8(4);
        archive.SeekTo(block);
        if (type == 1) {
            const HeaderFields file = archive.ReadHeader(35);
            const std::uint16_t flags = file.U16(5);
            const QByteArray name = archive.Read(file.U16(33));
            QByteArray comment;
            if ((flags & 0x2) != 0)
                comment = archive.Read(archive.U16());
            if (archive.Short() || (flags & 0x1) == 0)
                return;
            TArchiveFile member;
            member.Name = archive.Text(FixedText(name));
            member.Comment = archive.Text(FixedText(comment));
            member.PackedSize = file.U32(7);
            member.Size = file.U32(11);
            member.Date = DosDateTimeToDateTime(file.U32(15));
            member.Attributes = file.U32(19);
            if (!archive.Add(member) || !archive.SeekTo(block + 4 + file.U16(2) + member.PackedSize))
                return;
        } else if (type == 2) {
            const HeaderFields recovery = archive.ReadHeader(11);
            if (archive.Short() || (recovery.U16(5) & 0x1) == 0 ||
                !archive.SeekTo(block + 4 + recovery.U16(2) + recovery.U32(7)))
                return;
        } else {
            return;
        }
    }
}

void ReadCab(TArchiver &archive)
{
    if (!archive.HasAt(0, "MSCF") || !archive.SeekTo(4))
        return;
    const HeaderFields head = archive.ReadHeader(32);
    if (archive.Short() || !archive.SeekTo(head.U32(12)))
        return;
    for (int i = 0, count = head.U16(24); i < count; ++i) {
        const HeaderFields file = archive.ReadHeader(16);
        const QByteArray name = archive.ZString();
        if (archive.Short())
            return;
        TArchiveFile member;
        // Cabinet names are not in the OEM code page.
        member.Name = DecodeAnsiText(name);
        member.Size = file.U32(0);
        member.Date = DosWords(file.U16(12), file.U16(10));
        member.Attributes = file.U16(14);
        if (!archive.Add(member))
            return;
    }
}

void ReadTar(TArchiver &archive)
{
    TarExtended global;
    TarExtended next;
    for (qint64 block = 0; archive.SeekTo(block);) {
        const QByteArray head = archive.Read(kTarBlock);
        const QByteArray name = FixedText(head.left(100));
        const char type = head[156];
        if (archive.Short() || name.isEmpty())
            return;
        std::int64_t size = TarNumber(QByteArrayView(head).sliced(124, 12));
        if (type == 'L') {
            next.Path = FixedText(ReadTarData(archive, size));
        } else if (type == 'x' || type == 'g') {
            ReadPaxRecords(ReadTarData(archive, size), type == 'x' ? next : global);
        } else if (IsTarMember(type)) {
            const QByteArray path = !next.Path.isEmpty() ? next.Path : !global.Path.isEmpty() ? global.Path
                                                                                               : TarHeaderName(head);
            // The data that follows is as long as the extended size says.
            size = next.Size.value_or(global.Size.value_or(size));
            TArchiveFile member;
            member.Name = archive.Text(path);
            member.Size = size;
            member.PackedSize = size;
            const std::int64_t time = TarNumber(QByteArrayView(head).sliced(136, 12));
            member.Date = UnixTimeToDateTime(static_cast<std::uint32_t>(time));
            // A pax path names a folder without the final separator.
            if (type == '5')
                member.Attributes = faDirectory;
            if (!archive.Add(member))
                return;
            next = {};
        } else if (type != 'K') { // 'K', a GNU long link target, is passed over
            return;
        }
        if (size > archive.Size())
            return;
        block += kTarBlock + (size + kTarBlock - 1) / kTarBlock * kTarBlock;
    }
}

void ReadGzip(TArchiver &archive)
{
    if (!archive.HasAt(0, "\x1F\x8B") || !archive.SeekTo(2))
        return;
    const HeaderFields head = archive.ReadHeader(8);
    const std::uint8_t flags = head.U8(1);
    if ((flags & 0x4) != 0)
        archive.Skip(archive.U16());
    TArchiveFile member;
    member.Name = (flags & 0x8) != 0 ? archive.Text(archive.ZString()) : QStringLiteral("file");
    if ((flags & 0x10) != 0)
        member.Comment = archive.Text(archive.ZString());
    if (archive.Short() || !archive.SeekTo(archive.Size() - 4))
        return;
    member.Size = archive.U32();
    member.PackedSize = archive.Size();
    member.Date = UnixTimeToDateTime(head.U32(2));
    archive.Add(member);
}

void ReadHa(TArchiver &archive)
{
    if (!archive.HasAt(0, "HA") || !archive.SeekTo(2))
        return;
    for (int i = 0, count = archive.U16(); i < count; ++i) {
        const HeaderFields head = archive.ReadHeader(17);
        const QByteArray path = archive.ZString();
        const QByteArray name = archive.ZString();
        archive.Skip(archive.U8());
        if (archive.Short())
            return;
        TArchiveFile member;
        member.Name = archive.Text(WithBackslashes(path + name));
        member.PackedSize = head.U32(1);
        member.Size = head.U32(5);
        member.Date = UnixTimeToDateTime(head.U32(13));
        archive.Skip(member.PackedSize);
        if (!archive.Add(member))
            return;
    }
}

void ReadArj(TArchiver &archive)
{
    const QByteArrayView id("\x60\xEA", 2);
    if (!archive.Search(id))
        return;
    while (archive.U16() > 2600)
        if (!archive.Search(id))
            return;
    ArjHeader header;
    if (!ReadArjHeader(archive, header))
        return;
    while (ArjHeaderFollows(archive)) {
        if (!ReadArjHeader(archive, header))
            return;
        TArchiveFile member;
        member.Name = archive.Text(header.Name);
        member.Comment = archive.Text(header.Comment);
        // arj on a Unix host stores the time as Unix seconds.
        const std::uint32_t time = header.Fixed.U32(8);
        member.Date = header.Fixed.U8(3) == kArjHostUnix ? UnixTimeToDateTime(time) : DosDateTimeToDateTime(time);
        member.PackedSize = header.Fixed.U32(12);
        member.Size = header.Fixed.U32(16);
        member.Attributes = header.Fixed.U16(26);
        archive.Skip(member.PackedSize);
        if (!archive.Add(member))
            return;
    }
}

void ReadLzh(TArchiver &archive)
{
    for (;;) {
        archive.ClearShort();
        const HeaderFields head = archive.ReadHeader(21);
        const std::uint8_t level = head.U8(20);
        if (archive.Short() || level > 2)
            return;
        LzhNames names;
        if (level == 0) {
            names.Name = archive.Read(archive.U8());
            archive.Skip(2);
        } else {
            if (level == 1)
                names.Name = archive.Read(archive.U8());
            archive.Skip(3);
            if (!ReadLzhExtended(archive, names))
                return;
        }
        TArchiveFile member;
        member.PackedSize = head.U32(7);
        if (level == 1)
            member.PackedSize -= names.HeadersSize;
        if (archive.Short() || member.PackedSize < 0)
            return;
        member.Name = archive.Text(WithBackslashes(names.Path + FixedText(names.Name)));
        member.Comment = archive.Text(FixedText(names.Comment));
        member.Size = head.U32(11);
        member.Date = level == 2 ? UnixTimeToDateTime(head.U32(15)) : DosDateTimeToDateTime(head.U32(15));
        member.Attributes = head.U8(19);
        archive.Skip(member.PackedSize);
        if (!archive.Add(member))
            return;
    }
}

void ReadQuantum(TArchiver &archive)
{
    if (!archive.HasAt(0, "DS") || !archive.SeekTo(2))
        return;
    const HeaderFields head = archive.ReadHeader(6);
    for (int i = 0, count = head.U16(2); i < count; ++i) {
        const QByteArray name = archive.Read(QuantumLength(archive));
        const QByteArray comment = archive.Read(QuantumLength(archive));
        const HeaderFields file = archive.ReadHeader(8);
        if (archive.Short())
            return;
        TArchiveFile member;
        member.Name = archive.Text(FixedText(name));
        member.Comment = archive.Text(FixedText(comment));
        member.Size = file.U32(0);
        member.Date = DosWords(file.U16(4), file.U16(6));
        if (!archive.Add(member))
            return;
    }
}

void ReadSqz(TArchiver &archive, bool searchSignature)
{
    if (searchSignature ? !archive.Search(kSqzSignature)
                        : !archive.HasAt(0, kSqzSignature) || !archive.SeekTo(kSqzSignature.size()))
        return;
    // The flags' bit 1: dates in DOS form.
    const HeaderFields head = archive.ReadHeader(2);
    if (archive.Short() || (head.U8(1) & 0x2) == 0)
        return;
    for (;;) {
        const std::uint8_t kind = archive.U8();
        if (archive.Short() || kind == 0)
            return;
        if (kind == 1) {
            archive.Skip(archive.ReadHeader(9).U16(2));
        } else if (kind == 2) {
            archive.Skip(archive.ReadHeader(6).U16(0));
        } else if (kind <= 18) {
            archive.Skip(archive.U16());
        } else {
            const HeaderFields file = archive.ReadHeader(19);
            const QByteArray name = archive.Read(kind - 18);
            if (archive.Short())
                return;
            TArchiveFile member;
            member.Name = archive.Text(FixedText(name));
            member.PackedSize = file.U32(2);
            member.Size = file.U32(6);
            member.Date = DosDateTimeToDateTime(file.U32(10));
            member.Attributes = file.U8(14);
            archive.Skip(member.PackedSize);
            if (!archive.Add(member))
                return;
        }
    }
}

void ReadZoo(TArchiver &archive)
{
    if (!archive.SeekTo(20) || archive.U32() != kZoo)
        return;
    std::uint32_t next = archive.ReadHeader(10).U32(0);
    while (archive.SeekTo(next)) {
        const HeaderFields entry = archive.ReadHeader(38);
        const QByteArray name = archive.ZString();
        const std::uint32_t following = entry.U32(6);
        if (archive.Short() || entry.U32(0) != kZoo || following == 0)
            return;
        TArchiveFile member;
        member.Name = archive.Text(name);
        member.Date = DosWords(entry.U16(16), entry.U16(14));
        member.Size = entry.U32(20);
        member.PackedSize = entry.U32(24);
        // A chain that points back would list the same entries forever.
        if (!archive.Add(member) || following <= next)
            return;
        next = following;
    }
}

void ReadSelfExtracting(TArchiver &archive)
{
    const qint64 positions = std::min<qint64>(archive.Size(), 65537);
    for (qint64 pos = 0; pos < positions; ++pos) {
        void (*reader)(TArchiver &) = nullptr;
        if (archive.HasAt(pos, kRarMarker))
            reader = ReadRar;
        else if (archive.HasAt(pos, kZipLocal))
            reader = ReadZip;
        else if (archive.HasAt(pos, kAceSignature))
            reader = ReadAce;
        else if (archive.HasAt(pos, kSqzSignature))
            reader = [](TArchiver &a) { ReadSqz(a, true); };
        if (reader) {
            archive.SeekTo(0);
            reader(archive);
            return;
        }
    }
}

} // namespace quorbis
