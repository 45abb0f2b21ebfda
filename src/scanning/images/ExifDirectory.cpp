/*
 * Turns the tags of an EXIF block, laid out as a TIFF file, into properties of a file's entry.
 * ReadTIFFHeader yields the byte order and the first directory's offset, which are what
 * ReadEXIFDirectory takes; offsets count from the start of the block, so both need the same block.
 * An ExifReader made for the one call walks a directory's entries, finds where each value lies,
 * looks the tag up in kTags and formats the value by its ValueForm. Pointer tags lead it into
 * further directories, with one set of visited offsets shared by the whole walk.
 */
#include "scanning/images/ExifDirectory.h"

#include "entry/QORBFile.h"
#include "scanning/ByteCursor.h"
#include "scanning/images/ImageText.h"
#include "shell/ErrorReport.h"

#include <QSet>
#include <array>
#include <utility>

namespace quorbis {

namespace {

constexpr char kReadEXIFDirectoryTag[] = "{A5D70D8D-3918-4245-BC4F-DBC6CD189F3A}";

// Real files hold three or four directories; the cap keeps a crafted block of many
// cross-linked directories from costing more than a real one.
constexpr int kMaxDirectories = 16;

// Chooses the branch in HandleTag. Coded is a number looked up in kCodes; Pointer adds no property
// but opens another directory.
enum class ValueForm { Text, Number, Coded, Pointer, UserComment };

// The last three fields are used only by Number rows. Property is empty in Pointer rows, which add
// nothing under a name.
struct ExifTag {
    std::uint16_t Tag;
    const char *Property;
    ValueForm Form;
    char NumberForm;   // 'g' or 'f' for numbers
    int Precision;     // for 'f'
    const char *Suffix; // after a number
};

// HandleTag passes over tags that have no row here and stops at the first match, so a second row
// for the same tag would never be reached. A Coded row also needs its texts in kCodes.
constexpr std::array kTags{
    ExifTag{270, "Title", ValueForm::Text, 0, 0, ""},
    ExifTag{271, "Make", ValueForm::Text, 0, 0, ""},
    ExifTag{272, "Model", ValueForm::Text, 0, 0, ""},
    ExifTag{282, "Resolution X", ValueForm::Number, 'g', 6, ""},
    ExifTag{283, "Resolution Y", ValueForm::Number, 'g', 6, ""},
    ExifTag{296, "Resolution Unit", ValueForm::Coded, 0, 0, ""},
    ExifTag{305, "Software", ValueForm::Text, 0, 0, ""},
    ExifTag{306, "Date&Time", ValueForm::Text, 0, 0, ""},
    ExifTag{315, "Artist", ValueForm::Text, 0, 0, ""},
    ExifTag{33432, "Copyright", ValueForm::Text, 0, 0, ""},
    ExifTag{33434, "Exposure time", ValueForm::Number, 'f', 3, " sec"},
    ExifTag{33437, "FNumber", ValueForm::Number, 'g', 6, ""},
    ExifTag{34665, "", ValueForm::Pointer, 0, 0, ""},
    ExifTag{40965, "", ValueForm::Pointer, 0, 0, ""},
    ExifTag{34850, "Exposure program", ValueForm::Coded, 0, 0, ""},
    ExifTag{34852, "Spectral sensitivity", ValueForm::Text, 0, 0, ""},
    ExifTag{34855, "ISO Equivalent", ValueForm::Number, 'g', 6, ""},
    ExifTag{36867, "Date&Time original", ValueForm::Text, 0, 0, ""},
    ExifTag{36868, "Date&Time digitized", ValueForm::Text, 0, 0, ""},
    ExifTag{37122, "JPG Quality", ValueForm::Coded, 0, 0, ""},
    ExifTag{37382, "Distance", ValueForm::Number, 'f', 3, " meters"},
    ExifTag{37383, "Metering", ValueForm::Coded, 0, 0, ""},
    ExifTag{37384, "Light", ValueForm::Coded, 0, 0, ""},
    ExifTag{37385, "Flash", ValueForm::Coded, 0, 0, ""},
    ExifTag{37386, "Focal length", ValueForm::Number, 'f', 1, " mm"},
    ExifTag{37510, "User comment", ValueForm::UserComment, 0, 0, ""},
    ExifTag{41483, "Flash energy", ValueForm::Number, 'f', 3, " BCPS"},
    ExifTag{41493, "Exposure index", ValueForm::Number, 'g', 6, ""},
    ExifTag{41495, "Sensing method", ValueForm::Coded, 0, 0, ""},
};

struct CodedValue {
    std::uint16_t Tag;
    int Value;
    const char *Text;
};

// Matched on tag and value together, since the same number means different things: 2 is "inches"
// for tag 296 but "Normal" for 37122.
constexpr std::array kCodes{
    CodedValue{296, 2, "inches"}, CodedValue{296, 3, "centimeters"},
    CodedValue{34850, 1, "Manual"}, CodedValue{34850, 2, "Normal program"}, CodedValue{34850, 3, "Aperture priority"},
    CodedValue{34850, 4, "Shutter priority"},
    CodedValue{34850, 5, "Creative program (biased toward depth of field)"},
    CodedValue{34850, 6, "Action program (biased toward fast shutter speed)"},
    CodedValue{34850, 7, "Portrait mode (for closeup photos with the background out of focus)"},
    CodedValue{34850, 8, "Landscape mode (for landscape photos with the background in focus)"},
    CodedValue{37122, 1, "Basic"}, CodedValue{37122, 2, "Normal"}, CodedValue{37122, 4, "Fine"},
    CodedValue{37383, 1, "Average"}, CodedValue{37383, 2, "CenterWeightedAverage"}, CodedValue{37383, 3, "Spot"},
    CodedValue{37383, 4, "MultiSpot"}, CodedValue{37383, 5, "Pattern"}, CodedValue{37383, 6, "Partial"},
    CodedValue{37384, 1, "Daylight"}, CodedValue{37384, 2, "Fluorescent"}, CodedValue{37384, 3, "Tungsten"},
    CodedValue{37384, 17, "Standard light A"}, CodedValue{37384, 18, "Standard light B"},
    CodedValue{37384, 19, "Standard light C"}, CodedValue{37384, 20, "D55"}, CodedValue{37384, 21, "D65"},
    CodedValue{37384, 22, "D75"},
    CodedValue{37385, 0, "Flash did not fire"}, CodedValue{37385, 1, "Flash fired"},
    CodedValue{37385, 5, "Flash fired but strobe return light not detected"},
    CodedValue{37385, 7, "Flash fired and strobe return detected"},
    CodedValue{41495, 2, "One-chip color area sensor"}, CodedValue{41495, 3, "Two-chip color area sensor"},
    CodedValue{41495, 4, "Three-chip color area sensor"}, CodedValue{41495, 5, "Color sequential area sensor"},
    CodedValue{41495, 7, "Trilinear sensor"}, CodedValue{41495, 8, "Color sequential linear sensor"},
};

// One decoded 12-byte directory entry and where its value lies in the block.
struct ExifEntry {
    std::uint16_t Tag = 0;
    std::uint16_t Type = 0;
    std::uint32_t Count = 0;
    std::uint32_t RawValue = 0; // the last four bytes, in the block's byte order
    qsizetype ValuePos = 0;
    qint64 ValueSize = 0;
};

// Bytes in one unit of a TIFF value type. An unlisted type gives 0, which makes the whole value
// empty: the entry passes the bounds check and Number returns 0 for it.
qint64 UnitSize(std::uint16_t type)
{
    switch (type) {
    case 1: case 2: case 7: return 1;
    case 3: return 2;
    case 4: case 9: return 4;
    case 5: case 10: return 8;
    default: return 0;
    }
}

class ExifReader {
public:
    ExifReader(QByteArrayView block, TQORBFile &entry, bool littleEndian)
        : m_block(block), m_entry(entry), m_littleEndian(littleEndian)
    {
    }

    // Reads one directory and, through HandleTag, those it points to. An offset already visited is
    // skipped, which ends loops between directories, and the cap also limits the depth of the
    // recursion.
    void ReadDirectory(std::uint32_t offset)
    {
        if (m_visited.contains(offset) || m_visited.size() >= kMaxDirectories)
            return;
        // Recorded before any entry is read, so that a directory pointing to itself is already
        // known when its pointer is met.
        m_visited.insert(offset);
        // Each call has its own cursor, so reading a nested directory does not move the position
        // in the outer one.
        ByteCursor cursor(m_block);
        if (!cursor.Seek(offset))
            return;
        int count = cursor.U16(m_littleEndian);
        // The declared count is not relied on alone: the loop also ends when fewer than 12 bytes,
        // one whole entry, are left.
        while (cursor.Ok() && count-- > 0 && cursor.Has(12)) {
            const ExifEntry item = ReadEntry(cursor);
            // A value reaching past the block ends this directory, keeping the properties already
            // added. Text and UserComment slice the block without checking again, so no entry may
            // get to HandleTag before this test.
            if (item.ValuePos + item.ValueSize > m_block.size())
                return;
            HandleTag(item);
        }
    }

private:
    ExifEntry ReadEntry(ByteCursor &cursor) const
    {
        ExifEntry item;
        const qsizetype start = cursor.Pos();
        item.Tag = cursor.U16(m_littleEndian);
        item.Type = cursor.U16(m_littleEndian);
        item.Count = cursor.U32(m_littleEndian);
        item.RawValue = cursor.U32(m_littleEndian);
        // The product is 64-bit: 536870912 units of 8 bytes give 4294967296, where 32 bits would
        // wrap to 0 and pass the bounds check.
        item.ValueSize = static_cast<qint64>(item.Count) * UnitSize(item.Type);
        // A value of up to four bytes sits in the entry itself, 8 bytes from its start; a longer
        // one lies at the offset those four bytes hold. One type 3 number (2 bytes) is read in
        // place, one type 5 fraction (8 bytes) from the offset.
        item.ValuePos = item.ValueSize <= 4 ? start + 8 : static_cast<qsizetype>(item.RawValue);
        return item;
    }

    // Reads from ValuePos rather than from RawValue because a short fills only the first two bytes
    // of its field: big-endian 00 03 00 00 is 3 as a short but 196608 as RawValue. The result is 0
    // for anything but a single value of a numeric type, and for a fraction with a zero
    // denominator.
    double Number(const ExifEntry &item) const
    {
        if (item.ValueSize == 0 || item.Count != 1)
            return 0;
        ByteCursor value(m_block);
        value.Seek(item.ValuePos);
        switch (item.Type) {
        case 1: return value.U8();
        case 3: return value.U16(m_littleEndian);
        case 4: return value.U32(m_littleEndian);
        case 9: return static_cast<std::int32_t>(value.U32(m_littleEndian));
        case 5: {
            // Two statements fix the order of the reads: each moves the cursor, and the numerator
            // is stored first.
            const double numerator = value.U32(m_littleEndian);
            const double denominator = value.U32(m_littleEndian);
            return denominator == 0 ? 0 : numerator / denominator;
        }
        case 10: {
            const double numerator = static_cast<std::int32_t>(value.U32(m_littleEndian));
            const double denominator = static_cast<std::int32_t>(value.U32(m_littleEndian));
            return denominator == 0 ? 0 : numerator / denominator;
        }
        default: return 0;
        }
    }

    QString Text(const ExifEntry &item) const
    {
        if (item.Type != 2)
            return {};
        return TextUpToZero(m_block.sliced(item.ValuePos, item.ValueSize));
    }

    // Only comments that declare themselves ASCII: the 8-byte code, then the text.
    QString UserComment(const ExifEntry &item) const
    {
        // At least 8 bytes are required so that the code can be sliced off below; exactly 8 leaves
        // an empty comment.
        if (item.Type != 7 || item.ValueSize < 8)
            return {};
        const QByteArrayView value = m_block.sliced(item.ValuePos, item.ValueSize);
        if (!value.startsWith("ASCII"))
            return {};
        return TextUpToZero(value.sliced(8));
    }

    // Returns an empty text for a value without a row, such as 3 for tag 37122. The comparison
    // with a double is exact, so a fraction like 2.5 matches nothing.
    static QString CodeText(std::uint16_t tag, double value)
    {
        for (const CodedValue &code : kCodes)
            if (code.Tag == tag && code.Value == value)
                return QString::fromLatin1(code.Text);
        return {};
    }

    // An exposure time of 1/125 goes to FormatNumber as 0.008 with form 'f' and precision 3, and "
    // sec" is appended. For the ISO tag a stored 2 becomes 400, while 50 and above stay as they
    // are.
    QString NumberText(const ExifTag &tag, const ExifEntry &item) const
    {
        double value = Number(item);
        // Some cameras store the ISO speed divided by 200.
        if (tag.Tag == 34855 && value < 50)
            value *= 200;
        return FormatNumber(value, tag.NumberForm, tag.Precision) + QLatin1String(tag.Suffix);
    }

    void HandleTag(const ExifEntry &item)
    {
        for (const ExifTag &tag : kTags) {
            if (tag.Tag != item.Tag)
                continue;
            const QString name = QString::fromLatin1(tag.Property);
            switch (tag.Form) {
            case ValueForm::Text: m_entry.AddProperty(name, Text(item)); break;
            case ValueForm::Number: m_entry.AddProperty(name, NumberText(tag, item)); break;
            case ValueForm::Coded: m_entry.AddProperty(name, CodeText(tag.Tag, Number(item))); break;
            case ValueForm::UserComment: m_entry.AddProperty(name, UserComment(item)); break;
            // The entry's four bytes are taken as the offset whatever its type and count say. The
            // nested directory's properties are added before the remaining ones of this directory.
            case ValueForm::Pointer: ReadDirectory(item.RawValue); break;
            }
            return;
        }
    }

    QByteArrayView m_block;
    TQORBFile &m_entry;
    bool m_littleEndian;
    QSet<std::uint32_t> m_visited;
};

} // namespace

// The reader lives for this call only, so the visited offsets and the cap start afresh each time.
// The block is viewed, not copied, and must stay in memory until the call returns.
void ReadEXIFDirectory(QByteArrayView block, std::uint32_t offset, TQORBFile &entry, bool littleEndian)
{
    Guarded(kReadEXIFDirectoryTag, [&] { ExifReader(block, entry, littleEndian).ReadDirectory(offset); });
}

// Takes "II" for little-endian or "MM" for big-endian, then the number 42 and the first
// directory's offset, both in that order. The bytes 49 49 2A 00 08 00 00 00 give littleEndian true
// and offset 8. With an unknown byte order the outputs are left untouched; a failure after that
// has already written them, so use them only when the result is true.
bool ReadTIFFHeader(QByteArrayView block, std::uint32_t &offset, bool &littleEndian)
{
    ByteCursor cursor(block);
    const QByteArrayView order = cursor.Bytes(2);
    if (order != "II" && order != "MM")
        return false;
    littleEndian = order == "II";
    // Read in the declared order, so a mark that contradicts the data fails here: 2A 00 read as
    // big-endian is 10752, not 42.
    const bool tiff = cursor.U16(littleEndian) == 42;
    offset = cursor.U32(littleEndian);
    return tiff && cursor.Ok();
}

} // namespace quorbis
