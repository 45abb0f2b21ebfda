/*
 * Turns a ScanSettings into a compact JSON object and back, and keeps it in the catalogue under a
 * name made from the root ID. Four tables pair JSON keys with member pointers, one table for each
 * value type; ToJson and FromJson both loop over them, so a field added to a table is written and
 * read without further code. Save stores the layout text beside the blob, and Load compares that
 * text before it parses anything. Fields in no table, such as StoredPath and ExtractorThreads,
 * come back from Load with their defaults.
 */
#include "scanning/engine/ScanOptionsStore.h"

#include "catalogue/QORBDatabase.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quorbis {

namespace {

// "Scan." and ten digits fit TBL_SYSTEM's 20-character ID.
QString ValueName(std::int32_t rootId)
{
    // Root 42 gives "Scan.42"; the largest 32-bit ID, 2147483647, gives 15 characters.
    return QStringLiteral("Scan.%1").arg(rootId);
}

// The value's text names the blob's layout, so a later layout can tell old ones.
const QString kLayout = QStringLiteral("options 1");

// Each boolean field with its JSON key, both ways from one table.
struct FlagField {
    // The key is part of the stored format and independent of the member's name: renaming one
    // makes blobs already written fall back to that field's default.
    const char *key;
    bool ScanSettings::*field;
};

constexpr FlagField kFlags[] = {
    {"subfolders", &ScanSettings::ScanSubfolders},
    {"archives", &ScanSettings::ScanArchives},
    {"audio", &ScanSettings::ScanAudio},
    {"images", &ScanSettings::ScanImages},
    {"hypertext", &ScanSettings::ScanHypertext},
    {"executables", &ScanSettings::ScanExecutives},
    {"pdf", &ScanSettings::ScanAdobePDF},
    {"documents", &ScanSettings::ScanDocuments},
    {"audio_cd", &ScanSettings::ScanAudiodisk},
    {"image_previews", &ScanSettings::CacheImages},
    {"audio_previews", &ScanSettings::CacheAudio},
    {"text_cache", &ScanSettings::CacheText},
    {"text_cut", &ScanSettings::CacheLimitCut},
    {"quick", &ScanSettings::QuickMode},
    {"checksums", &ScanSettings::ComputeChecksums},
    {"removable", &ScanSettings::ForceRemovable},
};

struct NumberField {
    const char *key;
    std::int32_t ScanSettings::*field;
};

constexpr NumberField kNumbers[] = {
    {"size_mode", &ScanSettings::SizeMode},
    {"size_from", &ScanSettings::SizeFrom},
    {"size_to", &ScanSettings::SizeUpto},
    {"date_mode", &ScanSettings::DateMode},
};

struct TextField {
    const char *key;
    QString ScanSettings::*field;
};

constexpr TextField kTexts[] = {
    {"include", &ScanSettings::IncludeField},
    {"exclude", &ScanSettings::ExcludeField},
    {"text_masks", &ScanSettings::CacheField},
};

struct RealField {
    const char *key;
    double ScanSettings::*field;
};

// The two dates fit in a table of doubles because DateTime is that same type; a pointer to member
// does not convert between arithmetic types.
constexpr RealField kReals[] = {
    {"date_from", &ScanSettings::DateFrom},
    {"date_to", &ScanSettings::DateUpto},
    {"text_limit_kb", &ScanSettings::CacheLimitKB},
};

QJsonObject ToJson(const ScanSettings &settings)
{
    QJsonObject json;
    for (const FlagField &flag : kFlags)
        json.insert(QLatin1String(flag.key), settings.*flag.field);
    for (const NumberField &number : kNumbers)
        json.insert(QLatin1String(number.key), settings.*number.field);
    for (const TextField &text : kTexts)
        json.insert(QLatin1String(text.key), settings.*text.field);
    for (const RealField &real : kReals)
        json.insert(QLatin1String(real.key), settings.*real.field);
    return json;
}

// Keys missing from the object (a later version's new fields) keep their defaults.
ScanSettings FromJson(const QJsonObject &json)
{
    // Starts from the defaults, and each loop passes the field's present value as the fallback, so
    // a key whose value has the wrong JSON type also leaves the default in place.
    ScanSettings settings;
    for (const FlagField &flag : kFlags)
        settings.*flag.field = json.value(QLatin1String(flag.key)).toBool(settings.*flag.field);
    for (const NumberField &number : kNumbers)
        settings.*number.field = json.value(QLatin1String(number.key)).toInt(settings.*number.field);
    for (const TextField &text : kTexts)
        settings.*text.field = json.value(QLatin1String(text.key)).toString(settings.*text.field);
    for (const RealField &real : kReals)
        settings.*real.field = json.value(QLatin1String(real.key)).toDouble(settings.*real.field);
    return settings;
}

} // namespace

void ScanOptionsStore::Save(TQORBDatabase &database, std::int32_t rootId, const ScanSettings &settings)
{
    const QByteArray blob = QJsonDocument(ToJson(settings)).toJson(QJsonDocument::Compact);
    database.WriteValue(ValueName(rootId), &blob, kLayout);
}

std::optional<ScanSettings> ScanOptionsStore::Load(TQORBDatabase &database, std::int32_t rootId)
{
    QByteArray blob;
    if (database.ReadValue(ValueName(rootId), &blob) != kLayout)
        return std::nullopt;
    // Bytes that do not parse give a null document, which is no object either, so damaged text and
    // a JSON array both end in nullopt.
    const QJsonDocument document = QJsonDocument::fromJson(blob);
    if (!document.isObject())
        return std::nullopt;
    return FromJson(document.object());
}

} // namespace quorbis
