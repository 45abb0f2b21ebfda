/*
 * Copies document properties such as title and author from the two summary streams of a compound
 * file into the entry. AddSummaries opens the storage over the mapped bytes and calls
 * AddPropertySet for a stream; that loads the property table with ReadSection, picks the code page
 * and then decodes the values, since texts depend on it. Just the first section of a stream is
 * read.
 */
#include "scanning/info/FileInfoReaders.h"

#include "scanning/ByteCursor.h"
#include "scanning/MappedReading.h"
#include "scanning/info/CompoundFile.h"
#include "scanning/info/InfoText.h"

#include <QFileInfo>

namespace quorbis {

namespace {

constexpr std::uint32_t kTypeI2 = 2;
constexpr std::uint32_t kTypeI4 = 3;
constexpr std::uint32_t kTypeString = 30;
constexpr std::uint32_t kCodePageId = 1;
constexpr std::uint32_t kMaxText = 4096;

struct PropertyName {
    std::uint32_t id;
    bool text;
    const char *name;
};

// The flag tells ValueText which type to expect: true a string, false a 32-bit integer.
constexpr PropertyName kSummary[] = {{2, true, "Title"},     {3, true, "Subject"},   {4, true, "Author"},
                                     {5, true, "Keywords"},  {6, true, "Comments"},  {9, true, "Revision"},
                                     {15, false, "Words"},   {16, false, "Chars"},   {18, true, "Application"}};

constexpr PropertyName kDocumentSummary[] = {
    {2, true, "Category"}, {3, true, "Presentation"}, {4, false, "Bytes"},  {5, false, "Lines"},
    {6, false, "Paragraphs"}, {7, false, "Slides"},    {8, false, "Notes"},  {9, false, "Hiddens"},
    {10, false, "Clips"},  {14, true, "Manager"},      {15, true, "Company"}};

// offset counts from the start of the section, not of the stream.
struct PropertyPlace {
    std::uint32_t id;
    std::uint32_t offset;
};

// iconv's name of a property set's code page; Windows-1252 when the set names none.
QByteArray CodePageName(int codePage)
{
    switch (codePage) {
    case 0:
        return "CP1252";
    case 65001:
        return "UTF-8";
    // ValueText compares with this exact name to decode UTF-16 itself; change both together.
    case 1200:
        return "UTF-16LE";
    case 10000:
        return "MACINTOSH";
    default:
        return "CP" + QByteArray::number(codePage);
    }
}

// Reads the first section's property table; false when the stream is too short.
bool ReadSection(const QByteArray &stream, ByteCursor &section, QList<PropertyPlace> &places)
{
    // 28 header bytes and a 16-byte format ID precede the first section's offset.
    ByteCursor header(stream);
    (void)header.Skip(28 + 16);
    const std::uint32_t offset = header.U32LE();
    // sliced() requires an offset within the stream.
    if (!header.Ok() || offset > static_cast<std::uint32_t>(stream.size()))
        return false;
    section = ByteCursor(QByteArrayView(stream).sliced(offset));
    (void)section.U32LE(); // section size
    const std::uint32_t count = section.U32LE();
    // count comes from the file; one that is too large ends the loop once the section runs out,
    // and the whole table is then refused.
    for (std::uint32_t i = 0; i < count && section.Ok(); ++i) {
        PropertyPlace place{};
        place.id = section.U32LE();
        place.offset = section.U32LE();
        if (section.Ok())
            places << place;
    }
    return section.Ok();
}

int SectionCodePage(ByteCursor section, const QList<PropertyPlace> &places)
{
    for (const PropertyPlace &place : places) {
        if (place.id != kCodePageId || !section.Seek(place.offset) || section.U32LE() != kTypeI2)
            continue;
        // Read unsigned, because 65001 does not fit a signed 16-bit value and would come out as
        // -535.
        const std::uint16_t value = section.U16LE();
        if (section.Ok())
            return value;
    }
    return 0;
}

// Reads at the cursor's current place, so the caller seeks first. A wrong type, an over-long text
// or a cut-off value gives an empty string, not an error, and AddPropertySet passes that on to
// AddProperty.
QString ValueText(ByteCursor &section, bool text, const QByteArray &codePage)
{
    const std::uint32_t type = section.U32LE();
    if (!text) {
        const auto number = static_cast<std::int32_t>(section.U32LE());
        return type == kTypeI4 && section.Ok() ? QString::number(number) : QString();
    }
    const std::uint32_t length = section.U32LE();
    if (type != kTypeString || length > kMaxText)
        return {};
    const QByteArrayView bytes = section.Bytes(length);
    if (!section.Ok())
        return {};
    // length is in bytes, hence the halving; section() keeps what precedes the first zero
    // character.
    if (codePage == "UTF-16LE")
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.data()), bytes.size() / 2).section(QChar(0), 0, 0);
    return CodePageToText(UpToZero(bytes), codePage);
}

// Adds the properties of one summary stream; false when its table could not be read.
template <std::size_t N>
bool AddPropertySet(const CompoundFile &storage, const QString &streamName, const PropertyName (&names)[N],
                    TQORBFile &file)
{
    const std::optional<QByteArray> stream = storage.RootStream(streamName);
    ByteCursor section;
    QList<PropertyPlace> places;
    if (!stream || !ReadSection(*stream, section, places))
        return false;
    const QByteArray codePage = CodePageName(SectionCodePage(section, places));
    for (const PropertyPlace &place : places) {
        for (const PropertyName &name : names) {
            if (name.id != place.id)
                continue;
            ByteCursor value = section;
            if (value.Seek(place.offset))
                file.AddProperty(QString::fromLatin1(name.name), ValueText(value, name.text, codePage));
        }
    }
    return true;
}

void AddSummaries(QByteArrayView bytes, TQORBFile &file)
{
    if (!CompoundFile::HasSignature(bytes))
        return;
    const CompoundFile storage(bytes);
    if (!storage.IsValid())
        return;
    // The document summary is read only if the first set was. Its name is split after \x05 because
    // D is a hex digit and would join the escape.
    if (AddPropertySet(storage, QStringLiteral("\x05SummaryInformation"), kSummary, file))
        AddPropertySet(storage, QStringLiteral("\x05" "DocumentSummaryInformation"), kDocumentSummary, file);
}

} // namespace

void ReadDOCInfo(const QString &fileName, TQORBFile &file, TScanningParams &)
{
    if (PassesGate(fileName, "<doc><xls><dot><wiz>"))
        ReadMapped(fileName, file, AddSummaries);
}

} // namespace quorbis
