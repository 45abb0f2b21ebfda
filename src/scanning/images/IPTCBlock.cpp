/*
 * Turns a block of IPTC datasets into properties of an entry. ReadIPTCBlock takes the bytes from
 * the cursor and hands them to a scanner, which walks them by index: a record number it knows is
 * read as a dataset header, other bytes are stepped over one at a time. Datasets found in the
 * table of labels become properties. The character set seen so far is kept in the scanner and
 * decides how later values are decoded, so the order of datasets matters.
 */
#include "scanning/images/IPTCBlock.h"

#include "entry/QORBFile.h"
#include "scanning/ByteCursor.h"
#include "shell/ErrorReport.h"

#include <array>

namespace quorbis {

namespace {

constexpr char kReadIPTCBlockTag[] = "{C594EFCB-D78C-45BA-BAEB-45D1372ADAA0}";

constexpr std::array<TIPTCRecord, 31> kIPTCRecords{{
    {2, 5, 64, "Object name"},
    {2, 10, 1, "Urgency"},
    {2, 12, 236, "Subject Reference"},
    {2, 15, 3, "Category"},
    {2, 20, 32, "Supplemental category"},
    {2, 22, 32, "Fixture ID"},
    {2, 25, 32, "Keywords"},
    {2, 40, 256, "Special Instructions"},
    {2, 55, 8, "Date created"},
    {2, 60, 11, "Time created"},
    {2, 65, 32, "Originating Program"},
    {2, 70, 10, "Program version"},
    {2, 80, 32, "ByLine"},
    {2, 85, 32, "ByLine Title"},
    {2, 90, 32, "City"},
    {2, 92, 32, "Sublocation"},
    {2, 95, 32, "Province/State"},
    {2, 100, 3, "Country/Primary Location Code"},
    {2, 101, 64, "Country/Primary Location Name"},
    {2, 103, 32, "Original Transmission Reference"},
    {2, 105, 256, "Image headline"},
    {2, 110, 32, "Image credit"},
    {2, 115, 32, "Source"},
    {2, 116, 128, "Copyright Notice"},
    {2, 118, 128, "Contact"},
    {2, 120, 2000, "Image caption"},
    {2, 122, 32, "Image caption writer"},
    {2, 130, 2, "Image type"},
    {2, 131, 1, "Image Orientation"},
    {2, 135, 2, "Language ID"},
    {8, 10, 2, "Subfile"},
}};

constexpr std::uint8_t kTagMarker = 0x1C;
// Envelope record 1, dataset 90: the coded character set; ESC % G declares UTF-8.
constexpr std::uint8_t kEnvelopeRecord = 1;
constexpr std::uint8_t kCodedCharacterSet = 90;

const TIPTCRecord *FindRecord(std::uint8_t record, std::uint8_t dataset)
{
    // The record and dataset pairs in the table are unique, so the first match is the answer; null
    // means the dataset gives no property.
    for (const TIPTCRecord &row : kIPTCRecords)
        if (row.Record == record && row.Dataset == dataset)
            return &row;
    return nullptr;
}

QString DatasetText(QByteArrayView value, bool utf8)
{
    // Values may be padded with zeros, so the text ends at the first one; without a zero the whole
    // value is text.
    const qsizetype end = value.indexOf('\0');
    const QByteArrayView text = end < 0 ? value : value.first(end);
    return utf8 ? QString::fromUtf8(text) : QString::fromLatin1(text);
}

class IPTCScanner {
public:
    IPTCScanner(QByteArrayView block, TQORBFile &entry) : m_block(block), m_entry(entry) {}

    // Slides over the 0x1C markers and any wrapper bytes in front of the datasets.
    void Run()
    {
        const qsizetype size = m_block.size();
        qsizetype i = 0;
        // The bound keeps the four header bytes, i to i + 3, inside the block. A block of four
        // bytes or fewer is not scanned at all.
        while (i < size - 4) {
            const auto record = Byte(i);
            if (record == 2 || record == 8)
                i = Dataset(i, record);
            else if (record == kEnvelopeRecord && i > 0 && Byte(i - 1) == kTagMarker
                     && Byte(i + 1) == kCodedCharacterSet)
                i = CharacterSet(i);
            else
                ++i;
        }
    }

private:
    std::uint8_t Byte(qsizetype i) const { return static_cast<std::uint8_t>(m_block[i]); }

    // The value of the dataset whose header starts at i; i moves past it.
    QByteArrayView Value(qsizetype &i) const
    {
        // The length is big-endian and is cut to what the block still holds: in a block of 20
        // bytes, a header at 10 claiming 100 bytes gives min(100, 20 - 14) = 6.
        const qsizetype length = qMin<qsizetype>((Byte(i + 2) << 8) | Byte(i + 3), m_block.size() - (i + 4));
        i += 4;
        const QByteArrayView value = m_block.sliced(i, length);
        i += length;
        return value;
    }

    qsizetype Dataset(qsizetype i, std::uint8_t record)
    {
        const std::uint8_t dataset = Byte(i + 1);
        const QByteArrayView value = Value(i);
        const TIPTCRecord *row = FindRecord(record, dataset);
        // The limit applies to the raw value, before the cut at a zero byte. Unlisted or overlong
        // values are still stepped over, so their bytes are not taken for headers.
        if (row && value.size() <= row->MaxLength)
            m_entry.AddProperty(QString::fromLatin1(row->Label), DatasetText(value, m_utf8));
        return i;
    }

    qsizetype CharacterSet(qsizetype i)
    {
        // Holds for the datasets that follow; another declaration without this escape sequence
        // sets the decoding back to Latin-1.
        m_utf8 = Value(i).startsWith("\x1b%G");
        return i;
    }

    QByteArrayView m_block;
    TQORBFile &m_entry;
    bool m_utf8 = false;
};

} // namespace

void ReadIPTCBlock(ByteCursor &source, std::int64_t size, TQORBFile &entry)
{
    Guarded(kReadIPTCBlockTag, [&] {
        const QByteArrayView block = source.Bytes(static_cast<qsizetype>(size));
        if (source.Ok())
            IPTCScanner(block, entry).Run();
    });
}

} // namespace quorbis
