/*
 * Converts file names between raw disk bytes and the text form the catalogue stores, and rebuilds
 * an entry's disk path from its chain of parents. SequenceLength is the shared judge of UTF-8:
 * validation and escaping both step through a name by its result. OriginalDiskPath joins the names
 * from RawNameOf, which undoes the escaping where the property is set.
 */
#include "scanning/engine/DiskName.h"

#include "entry/PropertyList.h"

namespace quorbis {

const QString kRawNameProperty = QStringLiteral("RawName");

namespace {

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at bytes[at], 0 when there is none
// (overlong forms, surrogates and values above U+10FFFF are not valid).
int SequenceLength(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    int length = 0;
    unsigned char low = 0x80; // the allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 80 80 would be an overlong form and ED A0 80 the surrogate U+D800, so these two leads
        // narrow the second byte.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off at the end of the name is never read past
    // it.
    if (at + length > bytes.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (!IsContinuation(byte(at + i)))
            return 0;
    }
    return length;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

bool IsValidUtf8(const QByteArray &bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = SequenceLength(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

QString EscapeRawName(const QByteArray &raw)
{
    QByteArray escaped;
    for (qsizetype at = 0; at < raw.size();) {
        // Control characters too, so that the value stays on its property line.
        const auto lead = static_cast<unsigned char>(raw.at(at));
        const int length = SequenceLength(raw, at);
        // A literal "%41" must become "%2541", or unescaping would turn it into "A".
        if (length > 0 && lead != '%' && lead >= 0x20 && lead != 0x7F) {
            escaped += raw.mid(at, length);
            at += length;
            continue;
        }
        // Only one byte is consumed, so the bytes after a broken lead are judged afresh: E2 82 41
        // gives "%E2%82A".
        escaped += '%' + raw.mid(at, 1).toHex().toUpper();
        ++at;
    }
    return QString::fromUtf8(escaped);
}

QByteArray UnescapeRawName(const QString &escaped)
{
    const QByteArray text = escaped.toUtf8();
    QByteArray raw;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const int high = text.at(at) == '%' && at + 2 < text.size() ? HexValue(text.at(at + 1)) : -1;
        const int low = high >= 0 ? HexValue(text.at(at + 2)) : -1;
        // low is also -1 when high failed, so this covers a missing "%", too few characters and a
        // bad digit.
        if (low < 0) {
            raw += text.at(at);
            continue;
        }
        raw += static_cast<char>(high * 16 + low);
        // The loop's own increment passes the third character.
        at += 2;
    }
    return raw;
}

namespace {

// The value of the first property named name (compared without case), or "".
QString PropertyValue(const TQORBFile &file, const QString &name)
{
    for (const PropertyLine &line : SplitProperties(file.Properties)) {
        if (line.first.compare(name, Qt::CaseInsensitive) == 0)
            return line.second;
    }
    return {};
}

} // namespace

QByteArray RawNameOf(const TQORBFile &file)
{
    const QString escaped = PropertyValue(file, kRawNameProperty);
    // A missing property and an empty one both fall back to the stored name.
    return escaped.isEmpty() ? file.Name.toUtf8() : UnescapeRawName(escaped);
}

QByteArray OriginalDiskPath(TQORBDatabase &database, std::int32_t id)
{
    TQORBFileList chain;
    database.ReadChain(id, chain);
    QByteArray path;
    for (int i = 0; i < chain.Count(); ++i) {
        TQORBFile &item = chain.Items(i);
        database.ReadNotes(item);
        if ((item.Attributes & faVolume) == 0) {
            // The chain is followed from the entry upwards, so each name goes in front of the path
            // so far.
            path = RawNameOf(item) + (path.isEmpty() ? QByteArray() : '/' + path);
            continue;
        }
        QByteArray root = PropertyValue(item, QStringLiteral("PATH")).toUtf8();
        // A root of "/" alone is kept, and the join below then adds no second slash.
        while (root.endsWith('/') && root.size() > 1)
            root.chop(1);
        return path.isEmpty() ? root : root + (root.endsWith('/') ? "" : "/") + path;
    }
    return {};
}

} // namespace quorbis
