/*
 * Tests the way from a language file to a text on the screen in stages: the unescaping of one
 * text, the lookup of keys and sections in the file, and the languager that picks a file,
 * remembers the choice and hands out texts and form lines. Tests with the fixture write small
 * language files into a fresh data folder before they select a language. The choice is kept in the
 * settings store, which outlives a languager, so tests about it set the stored value first. The
 * last test leaves the fixture aside and checks the shipped files themselves.
 */
#include "shell/IniFile.h"
#include "shell/Languager.h"
#include "shell/SettingsStore.h"
#include "support/TestSupport.h"

#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// The value name the languager itself must use; with another one StoreChoice would have no effect
// on it.
const QString kLanguage = QStringLiteral("Language");

// Points the data folder at a fresh folder holding the given language files.
class LanguagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to be read before qputenv replaces it below.
        m_savedData = qgetenv("QUORBIS_DATA");
        m_folder = TestSupport::NewFolder(QStringLiteral("lang"));
        qputenv("QUORBIS_DATA", m_folder.toUtf8());
    }
    // The variable belongs to the whole process, so without this, tests outside the fixture would
    // look for their language files in this test's folder.
    void TearDown() override { qputenv("QUORBIS_DATA", m_savedData); }

    void WriteLanguage(const char *name, const QByteArray &text) const
    {
        TestSupport::WriteFile(m_folder + QLatin1Char('/') + QLatin1String(name), text);
    }
    // The store is a temporary and gone at the end of the statement, so it is closed before a
    // languager opens its own.
    static void StoreChoice(const QString &value)
    {
        SettingsStore().WriteString(kLanguage, value);
    }
    // Reads through a store of its own, so the result is what was really saved and not what a
    // languager holds in memory.
    static QString StoredChoice()
    {
        return SettingsStore(QString(), SettingsStore::Mode::ReadOnly).ReadString(kLanguage);
    }

    QString m_folder;
    QByteArray m_savedData;
};

// The order is trim, then quotes, then doubled apostrophes. Trimming first lets a quote protect
// the blanks inside it. The quote is taken before doubled apostrophes are joined, so 'Don''t'
// starts with a quote that ends at the next apostrophe and yields Don, while Don''t has no leading
// quote and becomes Don't. For '' the quoted part is empty, so the text is kept and its two
// apostrophes become one. A written \n turns into a carriage return and a line feed.
TEST(LanguagerText, EscapeStepsInOrder)
{
    const struct {
        const char *raw;
        const char *expected;
    } cases[] = {
        {"  '  - '  ", "  - "},            // quoted blanks survive the trim
        {"Don''t", "Don't"},
        {"'Don''t'", "Don"},               // the inner apostrophe ends the quote
        {"One\\nTwo\\tThree", "One\r\nTwo\tThree"},
        {"''", "'"},                        // an empty quote keeps the unquoted text
        {"'open", "'open"},                 // no closing apostrophe: left as it is
        {"\t\x01 text \x7f", "text \x7f"},  // only blanks and controls below 0x20 go
    };
    for (const auto &c : cases)
        EXPECT_EQ(TLanguager::ProcessText(QString::fromUtf8(c.raw)), QString::fromUtf8(c.expected))
            << c.raw;
}

// Names of sections and keys are compared without case, and the first match wins: KEY=second and
// the later [COMMON] section are never returned. One pair of double quotes around a value is
// removed and guards its blanks, whereas a lone opening quote stays part of the value.
TEST(IniFileTest, ProfileRulesForKeysAndSections)
{
    const QString path = TestSupport::NewFolder(QStringLiteral("ini")) + QStringLiteral("/t.ini");
    // The file starts with a UTF-8 byte order mark, which must be skipped or the first section
    // header would not be recognised. Both kinds of line ending are mixed on purpose.
    TestSupport::WriteFile(path, "\xEF\xBB\xBF[common]\r\n"
                                 "; a comment = ignored\r\n"
                                 "  Key =  \"  quoted  \"  \r\n"
                                 "KEY=second\r\n"
                                 "Half=\"open\r\n"
                                 "[Other]\n"
                                 "Key=other\n"
                                 "[COMMON]\n"
                                 "Late=never read\n");
    const IniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("COMMON"), QStringLiteral("key")), QStringLiteral("  quoted  "));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Common"), QStringLiteral("half")), QStringLiteral("\"open"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("other"), QStringLiteral("Key")), QStringLiteral("other"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("COMMON"), QStringLiteral("Late")), QString());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Missing"), QStringLiteral("Key")), QString());
    // The three lines are Key, KEY and Half: a repeated key keeps its line here, the comment is
    // left out despite its equals sign, and the second section adds nothing.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("COMMON")).size(), 3);
    EXPECT_TRUE(IniFile(path + QStringLiteral(".none")).ReadSection(QStringLiteral("COMMON")).isEmpty());
}

// A value passes two stages. For msgQuoted the file reader takes off the double quotes, then the
// text rules trim the blanks and read 'Don''t' up to the second apostrophe, which leaves Don. For
// msgDouble only the outer pair goes, so "a" keeps its quotes.
TEST_F(LanguagerTest, CommonValuesAreUnquotedAndCut)
{
    const QByteArray longValue(300, 'x');
    WriteLanguage("QuorbisEng.lng", "[COMMON]\nmsgLong=" + longValue + "\n"
                                    "msgQuoted=\"  'Don''t'  \"\n"
                                    "msgDouble=\"\"a\"\"\n"
                                    "msgEmpty=\n"
                                    "lstTwo=First\\nSecond\n");
    TLanguager languager;
    languager.SelectLanguage(TLanguager::English);
    // Of the 300 characters written the first 256 remain.
    EXPECT_EQ(languager.GetText(QStringLiteral("msgLong")), QString(256, QLatin1Char('x')));
    EXPECT_EQ(languager.GetText(QStringLiteral("MSGQUOTED")), QStringLiteral("Don"));
    EXPECT_EQ(languager.GetText(QStringLiteral("msgDouble")), QStringLiteral("\"a\""));
    EXPECT_EQ(languager.GetText(QStringLiteral("msgEmpty")), QString());
    // An absent key and an empty value look the same to the caller.
    EXPECT_EQ(languager.GetText(QStringLiteral("msgNone")), QString());
    EXPECT_EQ(languager.GetLines(QStringLiteral("lstTwo")),
              QStringList({QStringLiteral("First"), QStringLiteral("Second")}));
}

// Neither language file exists here. The name falls back to the English file even though that is
// absent too, and lookups give empty results instead of an error.
TEST_F(LanguagerTest, MissingFileGivesEmptyTexts)
{
    TLanguager languager;
    languager.SelectLanguage(TLanguager::Russian);
    EXPECT_EQ(languager.FileName(), m_folder + QStringLiteral("/QuorbisEng.lng"));
    EXPECT_EQ(languager.GetText(QStringLiteral("msgOperationOK")), QString());
    EXPECT_TRUE(languager.ReadFormLines(QStringLiteral("DialogMain")).isEmpty());
}

// 7 and -1 are out of range, abc and the empty text are not numbers; each becomes 0, and the store
// is corrected as well. Only the valid 1 stays.
TEST_F(LanguagerTest, StoredChoiceIsCheckedAndWrittenBack)
{
    WriteLanguage("QuorbisEng.lng", "[COMMON]\nmsgWho=English\n");
    WriteLanguage("QuorbisRus.lng", "[COMMON]\nmsgWho=Русский\n");
    const struct {
        const char *stored;
        int index;
        const char *rewritten;
    } cases[] = {{"7", 0, "0"}, {"-1", 0, "0"}, {"abc", 0, "0"}, {"", 0, "0"}, {"1", 1, "1"}};
    for (const auto &c : cases) {
        StoreChoice(QString::fromUtf8(c.stored));
        TLanguager languager;
        languager.SelectLanguage(TLanguager::FromSettings);
        EXPECT_EQ(languager.Index(), c.index) << c.stored;
        EXPECT_EQ(StoredChoice(), QString::fromUtf8(c.rewritten)) << c.stored;
    }
    TLanguager languager;
    languager.SelectLanguage(TLanguager::Russian);
    EXPECT_EQ(languager.GetText(QStringLiteral("msgWho")), QStringLiteral("Русский"));
    languager.SelectLanguage(TLanguager::English); // a switch takes effect at once
    EXPECT_EQ(languager.GetText(QStringLiteral("msgWho")), QStringLiteral("English"));
    // The loop's last case left 1 in the store and Russian was chosen after it, so this 0 can come
    // only from the switch to English.
    EXPECT_EQ(StoredChoice(), QStringLiteral("0"));
}

// Unlike an invalid number, a valid choice whose file is absent is not corrected: the texts come
// from the English file, but the index and the stored value stay Russian.
TEST_F(LanguagerTest, RussianWithoutItsFileFallsBackButKeepsTheChoice)
{
    WriteLanguage("QuorbisEng.lng", "[COMMON]\nmsgWho=English\n");
    StoreChoice(QStringLiteral("1"));
    TLanguager languager;
    languager.SelectLanguage(TLanguager::FromSettings);
    EXPECT_EQ(languager.Index(), TLanguager::Russian);
    EXPECT_EQ(languager.GetText(QStringLiteral("msgWho")), QStringLiteral("English"));
    EXPECT_EQ(StoredChoice(), QStringLiteral("1"));
}

// Nine lines are written and seven come back. The text starts after the first equals sign, so A =
// B survives whole, and blanks around that sign are dropped. Something before the component is
// skipped, as in x: btnOK.Hint, but blanks around the dot break the pattern and the line is
// ignored. Self and self both stay, since component names keep their case and are not merged.
TEST_F(LanguagerTest, FormLinesFollowThePattern)
{
    WriteLanguage("QuorbisEng.lng", "[DialogMain]\n"
                                    "Self.Caption=Main\n"
                                    "self.Caption=Lower\n"
                                    "lblTitle.Caption = A = B\n"
                                    "lblGap.Caption='  gap  '\n"
                                    "lblDont.Caption=Don''t\n"
                                    "lblQuoted.Caption='Don''t'\n"
                                    "no pattern here\n"
                                    "  -> btnOK . Caption=spaced\n"
                                    "x: btnOK.Hint=Press\n");
    TLanguager languager;
    languager.SelectLanguage(TLanguager::English);
    QStringList seen;
    // The bars mark the edges of the fields, so a stray blank shows up in the comparison.
    for (const FormLine &line : languager.ReadFormLines(QStringLiteral("dialogmain")))
        seen.append(line.Component + QLatin1Char('|') + line.Property + QLatin1Char('|') + line.Text);
    EXPECT_EQ(seen, QStringList({QStringLiteral("Self|Caption|Main"), QStringLiteral("self|Caption|Lower"),
                                 QStringLiteral("lblTitle|Caption|A = B"),
                                 QStringLiteral("lblGap|Caption|  gap  "),
                                 QStringLiteral("lblDont|Caption|Don't"),
                                 QStringLiteral("lblQuoted|Caption|Don"),
                                 QStringLiteral("btnOK|Hint|Press")}));
}

TEST_F(LanguagerTest, LongSectionLosesItsLastLines)
{
    // 400 lines of 41 characters with their terminators: 16 400, so line 400 is cut.
    QByteArray section = "[DialogMain]\n";
    // The number is padded to four digits to give each line the same length: 16 characters up to
    // the equals sign, 24 letters and the line end. Without the padding the sum above would not
    // hold.
    for (int i = 1; i <= 400; ++i)
        section += QStringLiteral("lbl%1.Caption=%2\n").arg(i, 4, 10, QLatin1Char('0'))
                       .arg(QString(24, QLatin1Char('c'))).toUtf8();
    WriteLanguage("QuorbisEng.lng", section);
    TLanguager languager;
    languager.SelectLanguage(TLanguager::English);
    const QList<FormLine> lines = languager.ReadFormLines(QStringLiteral("DialogMain"));
    // 399 lines take 399 x 41 = 16 359 characters and fit. The last one is dropped whole; no
    // shortened entry is returned for the part of it that would still have had room.
    ASSERT_EQ(lines.size(), 399);
    EXPECT_EQ(lines.last().Component, QStringLiteral("lbl0399"));
}

// The shipped files: every key the program asks for, lists with their fixed sizes.
TEST(ShippedLanguageFiles, HoldEveryCommonKeyAndListSize)
{
    const QStringList keys = QStringLiteral(
        "msgCustomizeHint msgCustomizeTitle msgDatabaseWait msgDeleteConfirm msgDiskSpaceWarning "
        "msgDownloadNoResults msgEmptyFolderCaption msgEmptyFolderPath msgEmptyInclude "
        "msgErrAccessRights msgErrDatabaseCreate msgErrDatabaseExists msgErrDatabaseMissed "
        "msgErrDatabaseOpen msgErrDatabaseShare msgErrDownload msgErrExplorerFolder msgErrFileMissed "
        "msgErrFolderMissed msgErrPasswordConfirm msgErrPasswordEntry msgErrServerCatalogue msgErrServerHost "
        "msgErrServerLogin msgErrServerLost msgErrServerNotListening msgErrServerTool msgFoundAttach msgFoundComment "
        "msgFoundProperties msgImageTip msgInterruptScanning msgLibraryCatalogueFilter msgLibraryNoSuchItem "
        "msgLibrarySearched msgLibrarySkipped msgNewFolder msgNewProperty "
        "msgOperationCancel msgOperationFail msgOperationOK msgRemoveRecentWarning msgReportTitle "
        "msgScannedDeleteConfirm msgScanningHint msgScanningInterrupted msgScanningWaiting "
        "msgSearchHint msgSelectFolder msgSkipAlbumInfo msgVolumeNotSame").split(QLatin1Char(' '));
    // Placeholders each text must carry, as its callers fill them.
    const QMap<QString, int> arguments = {
        {QStringLiteral("msgErrDatabaseCreate"), 1}, {QStringLiteral("msgErrDatabaseOpen"), 1},
        {QStringLiteral("msgErrDatabaseExists"), 1}, {QStringLiteral("msgErrDatabaseShare"), 1},
        {QStringLiteral("msgScanningHint"), 2},      {QStringLiteral("msgSearchHint"), 3},
        {QStringLiteral("msgFoundComment"), 1},      {QStringLiteral("msgFoundProperties"), 1},
        {QStringLiteral("msgFoundAttach"), 1},       {QStringLiteral("msgImageTip"), 6},
        {QStringLiteral("msgNewFolder"), 1},         {QStringLiteral("msgErrServerCatalogue"), 1},
        {QStringLiteral("msgErrServerHost"), 1},     {QStringLiteral("msgErrServerLogin"), 1},
        {QStringLiteral("msgErrServerLost"), 1},     {QStringLiteral("msgErrServerNotListening"), 1},
        {QStringLiteral("msgErrServerTool"), 1},     {QStringLiteral("msgLibraryNoSuchItem"), 1},
        {QStringLiteral("msgLibrarySearched"), 2},   {QStringLiteral("msgLibrarySkipped"), 2}};
    // Number of items in each list, which both languages must share.
    const QMap<QString, int> lists = {{QStringLiteral("lstFileDate"), 4}, {QStringLiteral("lstFileSize"), 2},
                                      {QStringLiteral("lstFileAttach"), 5}, {QStringLiteral("lstCoverContent"), 3}};
    // One digit only, so placeholders run up to %9.
    static const QRegularExpression placeholder(QStringLiteral("%(\\d)"));
    for (const char *name : {"QuorbisEng.lng", "QuorbisRus.lng"}) {
        // Read straight from the source tree, so neither the data folder nor the fallback to
        // English can hide a text that the Russian file lacks.
        const IniFile file(TestSupport::SourceDir() + QStringLiteral("/data/") + QLatin1String(name));
        for (const QString &key : keys) {
            const QString text = TLanguager::ProcessText(file.ReadString(QStringLiteral("COMMON"), key));
            EXPECT_FALSE(text.isEmpty()) << name << " " << key.toStdString();
            // The highest number is taken and not the count, so a translation may repeat
            // placeholders or change their order: a text with %2 before %1 still gives 2.
            int highest = 0;
            for (const auto &m : placeholder.globalMatch(text))
                highest = std::max(highest, m.captured(1).toInt());
            // A key that is not in the table falls back to 0 and so must carry no placeholder at
            // all.
            EXPECT_EQ(highest, arguments.value(key, 0)) << name << " " << key.toStdString();
        }
        for (auto it = lists.cbegin(); it != lists.cend(); ++it) {
            const QString text = TLanguager::ProcessText(file.ReadString(QStringLiteral("COMMON"), it.key()));
            // Items are separated by a written \n, which ProcessText has turned into this pair;
            // five items need four of them.
            const QStringList items = text.split(QStringLiteral("\r\n"));
            EXPECT_EQ(items.size(), it.value()) << name << " " << it.key().toStdString();
            // An empty item would come from a separator at the end or two in a row, and could make
            // up the right number by accident.
            EXPECT_FALSE(items.contains(QString())) << name << " " << it.key().toStdString();
        }
    }
}

} // namespace
