/*
 * Keeps the cover editor's settings in a settings store and turns colours and fonts to and from
 * the forms stored there. Reading passes the values already in the caller's CoverSettings as
 * fallbacks, so the caller fills in defaults first. Reading and writing build their keys from the
 * same stems, suffixes and kFonts table, so a key changed on one side has to change on the other.
 * The titles are not among the stored values.
 */
#include "output/CoverSettingsStore.h"

#include "shell/SettingsStore.h"

#include <QImageReader>
#include <algorithm>
#include <QStringList>

namespace quorbis {

namespace {

const QString kKey = QStringLiteral("CoverEditor");
constexpr int kFontFields = 6;

// A slot points at its font in one of two ways: side alone for the side strip, or part and font
// together for a title or content font. FontOf tells them apart by whether side is null.
struct FontSlot {
    const char *name;
    CoverFont CoverSettings::*side = nullptr; // the side strip's font
    CoverPart CoverSettings::*part = nullptr;
    CoverFont CoverPart::*font = nullptr;
};

const FontSlot kFonts[] = {
    {"FrontTitleFont", nullptr, &CoverSettings::front, &CoverPart::titleFont},
    {"FrontContentFont", nullptr, &CoverSettings::front, &CoverPart::contentFont},
    {"BackTitleFont", nullptr, &CoverSettings::back, &CoverPart::titleFont},
    {"BackContentFont", nullptr, &CoverSettings::back, &CoverPart::contentFont},
    {"SideTitleFont", &CoverSettings::sideFont, nullptr, nullptr},
};

CoverFont &FontOf(CoverSettings &settings, const FontSlot &slot)
{
    return slot.side ? settings.*slot.side : settings.*slot.part.*slot.font;
}

const CoverFont &FontOf(const CoverSettings &settings, const FontSlot &slot)
{
    return slot.side ? settings.*slot.side : settings.*slot.part.*slot.font;
}

QString Name(const char *stem, const char *suffix = "")
{
    return QString::fromLatin1(stem) + QString::fromLatin1(suffix);
}

void ReadPart(const SettingsStore &store, const char *stem, CoverPart &part)
{
    part.width = store.ReadInteger(Name(stem, "Width"), part.width);
    part.height = store.ReadInteger(Name(stem, "Height"), part.height);
    part.picturePath = store.ReadString(Name(stem, "ImagePath"), part.picturePath);
    // The content kind is kept as text and accepted only as one of the three enumerators' numbers;
    // "3" or "x" leaves the kind as it was.
    const QString content = store.ReadString(Name(stem, "Content"), QString::number(static_cast<int>(part.content)));
    if (content == QLatin1String("0") || content == QLatin1String("1") || content == QLatin1String("2"))
        part.content = static_cast<CoverContent>(content.toInt());
    // Contains is asked first because 0 is a real colour, black, and could not mark a missing
    // value.
    if (store.Contains(Name(stem, "Color")))
        part.color = CoverColorFromValue(store.ReadInteger(Name(stem, "Color")));
}

void WritePart(SettingsStore &store, const char *stem, const CoverPart &part)
{
    store.WriteInteger(Name(stem, "Width"), part.width);
    store.WriteInteger(Name(stem, "Height"), part.height);
    store.WriteString(Name(stem, "ImagePath"), part.picturePath);
    store.WriteString(Name(stem, "Content"), QString::number(static_cast<int>(part.content)));
    store.WriteInteger(Name(stem, "Color"), CoverColorValue(part.color));
}

} // namespace

// Alpha is not kept. Red 0xFF, green 0x80 and blue 0 give 0x0080FF, which CoverColorFromValue
// takes apart again from the low byte up.
std::int32_t CoverColorValue(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return (rgb.blue() << 16) | (rgb.green() << 8) | rgb.red();
}

QColor CoverColorFromValue(std::int32_t value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QByteArray EncodeCoverFont(const QFont &font)
{
    // The face goes last: it is the only field that may hold the separator.
    return QStringLiteral("%1;%2;%3;%4;%5;%6")
        .arg(font.pointSizeF())
        .arg(font.weight())
        .arg(int(font.italic()))
        .arg(int(font.underline()))
        .arg(int(font.strikeOut()))
        .arg(font.family())
        .toUtf8();
}

// The caller's font is left untouched until all the checks have passed, so a failed decoding keeps
// it as it was.
bool DecodeCoverFont(const QByteArray &bytes, QFont &font)
{
    const QString text = QString::fromUtf8(bytes);
    const QStringList fields = text.split(QLatin1Char(';'));
    // More than six fields are allowed, since a face with a semicolon in it is split too.
    if (fields.size() < kFontFields)
        return false;
    bool ok[5] = {};
    const double size = fields[0].toDouble(&ok[0]);
    const int weight = fields[1].toInt(&ok[1]);
    const int flags[] = {fields[2].toInt(&ok[2]), fields[3].toInt(&ok[3]), fields[4].toInt(&ok[4])};
    // Joins the face again from the sixth field to the end: "10;400;0;0;0;A;B" gives "A;B".
    const QString face = text.section(QLatin1Char(';'), kFontFields - 1);
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) || size <= 0 || face.isEmpty()
        || weight < 1 || weight > 1000)
        return false;
    font = QFont(face);
    font.setPointSizeF(size);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(flags[0] != 0);
    font.setUnderline(flags[1] != 0);
    font.setStrikeOut(flags[2] != 0);
    return true;
}

QImage LoadCoverPicture(const QString &path)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    // Turns the picture as its orientation metadata asks, which the reader does not do by default.
    reader.setAutoTransform(true);
    return reader.read();
}

void ReadCoverSettings(CoverSettings &settings)
{
    const SettingsStore store(kKey, SettingsStore::Mode::ReadOnly);
    ReadPart(store, "Front", settings.front);
    ReadPart(store, "Back", settings.back);
    // The side strip's width is kept under the name SideHeight, here and in WriteCoverSettings;
    // renaming it would lose the widths already stored.
    settings.sideWidth = store.ReadInteger(QStringLiteral("SideHeight"), settings.sideWidth);
    if (store.Contains(QStringLiteral("SideColor")))
        settings.sideColor = CoverColorFromValue(store.ReadInteger(QStringLiteral("SideColor")));
    for (const FontSlot &slot : kFonts) {
        CoverFont &font = FontOf(settings, slot);
        // A colour without its font is ignored.
        if (DecodeCoverFont(store.ReadBinary(Name(slot.name)), font.font)
            && store.Contains(Name(slot.name, "Color")))
            font.color = CoverColorFromValue(store.ReadInteger(Name(slot.name, "Color")));
    }
    // Done after both paths are read. A part whose path is empty gets a null image, which also
    // drops a picture it held before.
    for (CoverPart *part : {&settings.front, &settings.back})
        part->picture = LoadCoverPicture(part->picturePath);
}

void WriteCoverSettings(const CoverSettings &settings)
{
    SettingsStore store(kKey);
    WritePart(store, "Front", settings.front);
    WritePart(store, "Back", settings.back);
    store.WriteInteger(QStringLiteral("SideHeight"), settings.sideWidth);
    store.WriteInteger(QStringLiteral("SideColor"), CoverColorValue(settings.sideColor));
    for (const FontSlot &slot : kFonts) {
        const CoverFont &font = FontOf(settings, slot);
        store.WriteBinary(Name(slot.name), EncodeCoverFont(font.font));
        store.WriteInteger(Name(slot.name, "Color"), CoverColorValue(font.color));
    }
    store.Sync();
}

} // namespace quorbis
