/*
 * Adds version details of a Windows program to its entry. AddVersionInfo locates the version
 * resource in the mapped file, adds the numeric version from the fixed block, then looks up the
 * named strings under the path StringBlockPath builds. The two parts are independent: a file
 * without a usable translation entry can still get its "Version" property.
 */
#include "scanning/info/FileInfoReaders.h"

#include "scanning/ByteCursor.h"
#include "scanning/MappedReading.h"
#include "scanning/info/InfoText.h"
#include "scanning/info/VersionResource.h"

namespace quorbis {

namespace {

struct StringKey {
    const char *key;
    const char *property;
};

// Left is the key looked up in the resource, right the property name given to the entry.
constexpr StringKey kStringKeys[] = {
    {"CompanyName", "Company Name"},         {"FileDescription", "File Description"},
    {"FileVersion", "File Version"},         {"InternalName", "Internal Name"},
    {"OriginalFilename", "Original Name"},   {"ProductName", "Product Name"},
    {"ProductVersion", "Product Version"},   {"LegalCopyright", "Legal Copyright"},
    {"LegalTrademarks", "Legal Trademarks"}, {"Comments", "Comments"}};

void AddFixedVersion(const VersionResource &resource, TQORBFile &file)
{
    const std::optional<QByteArrayView> fixed = resource.Binary(QStringLiteral("\\"));
    // 8 bytes skipped plus 8 read make 16 the least usable size.
    if (!fixed || fixed->size() < 16)
        return;
    ByteCursor cursor(*fixed);
    (void)cursor.Skip(8); // signature and structure version
    // Each number packs two parts of 16 bits: high 000A0000 and low 4A610001 (hex) give
    // 10.0.19041.1.
    const std::uint32_t high = cursor.U32LE();
    const std::uint32_t low = cursor.U32LE();
    file.AddProperty(QStringLiteral("Version"),
                     QStringLiteral("%1.%2.%3.%4").arg(high >> 16).arg(high & 0xFFFF).arg(low >> 16).arg(low & 0xFFFF));
}

// "\StringFileInfo\" + language + code page + "\" of the first translation, or "".
QString StringBlockPath(const VersionResource &resource)
{
    const std::optional<QByteArrayView> table = resource.Binary(QStringLiteral("\\VarFileInfo\\Translation"));
    if (!table || table->size() < 4)
        return {};
    ByteCursor cursor(*table);
    const std::uint32_t first = cursor.U32LE();
    // The stored value has the language in its low half and the code page in its high
    // half; the path names the language first.
    const std::uint32_t languageFirst = (first & 0xFFFF) << 16 | first >> 16;
    // A stored 04B00409 has become 040904B0 here; padding to eight digits keeps the leading zero
    // in the path.
    const QString hex = QStringLiteral("%1").arg(languageFirst, 8, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("\\StringFileInfo\\") + hex + QLatin1Char('\\');
}

void AddVersionInfo(QByteArrayView program, TQORBFile &file)
{
    const QByteArrayView data = VersionResource::Find(program);
    if (data.isEmpty())
        return;
    const VersionResource resource(data);
    AddFixedVersion(resource, file);
    const QString block = StringBlockPath(resource);
    if (block.isEmpty())
        return;
    for (const StringKey &entry : kStringKeys) {
        // A string missing from the block is skipped, and the remaining keys are still tried.
        const std::optional<QString> value = resource.Text(block + QLatin1String(entry.key));
        if (value)
            file.AddProperty(QString::fromLatin1(entry.property), *value);
    }
}

} // namespace

void ReadEXEInfo(const QString &fileName, TQORBFile &file, TScanningParams &)
{
    if (PassesGate(fileName, "<exe><dll><bpl><ocx>"))
        ReadMapped(fileName, file, AddVersionInfo);
}

} // namespace quorbis
