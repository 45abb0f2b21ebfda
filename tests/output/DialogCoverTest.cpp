// The cover editor and the progress dialog that composes its listing: the folder's
// data and listing through the window's catalogue owner, cancelling, the settings
// kept between sessions, and the PDF it prints, rendered back to pixels.

#include "browser/BrowserWindow.h"
#include "catalogue/CatalogueOwner.h"
#include "catalogue/QORBDatabase.h"
#include "output/CoverSettingsStore.h"
#include "output/gui/DialogCover.h"
#include "output/gui/DialogCoverProgress.h"
#include "shell/Languager.h"
#include "shell/SettingsStore.h"
#include "support/OwnerOpen.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <future>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// Gives each test a catalogue file opened in m_owner: Disc 1, with a two-line comment, holds the
// folder Music with two files and the file Readme.TXT. Tests reach the disc through m_cd and put
// their pictures and PDFs in m_folder.
class DialogCoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The editor reads its start values from this key and the tests write to it. Without the
        // removal, a width stored by one test would turn up as a default in the next.
        SettingsStore(QStringLiteral("CoverEditor")).RemoveKey();
        m_folder = TestSupport::NewFolder(QStringLiteral("cover-editor"));
        const QString fileName = m_folder + QStringLiteral("/c.qrb");
        ASSERT_TRUE(TQORBDatabase::CreateDatabase(fileName));
        {
            // The catalogue is filled through a database object of its own, which is closed before
            // m_owner opens the same file.
            TQORBDatabase db;
            ASSERT_TRUE(db.Open(fileName));
            m_cd = Add(db, 0, "Disc 1", faDirectory, 0, "First line\nsecond line");
            // Music is stored with size 0 itself; the 4 KB that the listing shows for it comes
            // from its files, 1000 + 3000 = 4000 bytes.
            const std::int32_t music = Add(db, m_cd, "Music", faDirectory);
            Add(db, music, "a.mp3", faArchive, 1000);
            Add(db, music, "b.mp3", faArchive, 3000);
            Add(db, m_cd, "Readme.TXT", faArchive, 2048);
            db.Close();
        }
        ASSERT_TRUE(TestSupport::OpenInOwner(m_owner, fileName));
    }

    // Creates an entry below parent, where 0 means the top level, and writes both its record and
    // its notes. The returned ID serves as the parent of further entries, so a folder has to be
    // added before what it holds.
    static std::int32_t Add(TQORBDatabase &db, std::int32_t parent, const char *name, std::uint32_t attributes,
                            std::int64_t size = 0, const char *comment = "")
    {
        FilePtr file = TQORBFile::Acquire(db.CreateEntry(parent));
        file->Name = QString::fromUtf8(name);
        file->Attributes = attributes;
        file->FileSize = size;
        file->Comment = QString::fromUtf8(comment);
        db.WriteEntry(*file);
        db.WriteNotes(*file);
        return file->ID;
    }

    // Holds the catalogue's thread until the returned promise is set.
    std::shared_ptr<std::promise<void>> BlockCatalogue()
    {
        // A promise destroyed without a value also makes its future ready. A test that leaves
        // early through a failed ASSERT therefore still frees the catalogue's thread once the last
        // pointer is gone.
        auto release = std::make_shared<std::promise<void>>();
        // A shared_future can be copied, which keeps the lambda that holds it copyable too.
        m_owner.Post(CatalogueOwner::Wait::None, &m_owner,
                     [future = release->get_future().share()](TQORBDatabase &) { future.wait(); });
        return release;
    }

    QString m_folder;
    std::int32_t m_cd = 0;
    CatalogueOwner m_owner;
};

TEST_F(DialogCoverTest, ComposeReadsTheFolderAndItsListing)
{
    CoverFolder folder;
    ASSERT_TRUE(DialogCoverProgress::ComposeRootFolder(m_owner, m_cd, folder, nullptr));
    EXPECT_EQ(folder.path, QStringLiteral("Disc 1\\"));
    EXPECT_EQ(folder.name, QStringLiteral("Disc 1"));
    EXPECT_EQ(folder.comment, QStringLiteral("First line\nsecond line"));
    // Folder names are listed in upper case and file names in lower case, which tells them apart
    // without another mark: Music becomes MUSIC and Readme.TXT becomes readme.txt. 4000 bytes is
    // 3.9 KB and shows as 4 KB.
    const RootListing expected{{QStringLiteral("MUSIC "), QStringLiteral("4 KB ")},
                               {QStringLiteral("readme.txt "), QStringLiteral("2 KB ")}};
    EXPECT_EQ(folder.listing, expected);
}

TEST_F(DialogCoverTest, CancelAskedFirstAndYesStopsTheComposition)
{
    // The catalogue's thread is held before the dialog starts, so the composition cannot finish
    // before Cancel is clicked.
    const auto release = BlockCatalogue();
    DialogCoverProgress dialog(m_owner, m_cd);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Compose the root folder"));
    EXPECT_EQ(dialog.property("helpTopic").toString(), QStringLiteral("Folders/Cover.html"));
    // The spy is connected before the dialog is shown, so that a finish is recorded however early
    // it comes.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsRunning(); }, 30000));
    EXPECT_TRUE(Child<QPushButton>(dialog, "btnMinimize")->isEnabled());

    QStringList texts;
    // The answer is arranged before the click, because the click itself brings up the question.
    AnswerMessageBoxes({QMessageBox::No}, &texts);
    Child<QPushButton>(dialog, "btnCancel")->click();
    EXPECT_EQ(texts, QStringList{TLanguager::Instance().GetText(QStringLiteral("msgOperationCancel"))});
    // No leaves the composition going, so the second click below meets the same running dialog.
    EXPECT_TRUE(dialog.IsRunning());

    AnswerMessageBoxes({QMessageBox::Yes});
    Child<QPushButton>(dialog, "btnCancel")->click();
    // The thread is released only after Yes. Released earlier, the composition could complete
    // first and the dialog would have nothing left to cancel.
    release->set_value();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 30000));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // A cancelled composition hands over no listing, not a partial one.
    EXPECT_TRUE(dialog.Folder().listing.empty());
}

TEST_F(DialogCoverTest, DefaultsLimitsAndTheFolderShown)
{
    TDialogCover editor;
    // Each triple is the start value, the minimum and the maximum, in the order in which the loop
    // reads them from the spin box.
    const std::pair<const char *, std::array<int, 3>> sizes[] = {
        {"dxedtFrontWidth", {120, 100, 140}}, {"dxedtFrontHeight", {120, 100, 140}},
        {"dxedtBackWidth", {137, 100, 180}},  {"dxedtBackHeight", {116, 90, 130}},
        {"dxedtSideHeight", {6, 3, 12}}};
    for (const auto &[name, values] : sizes) {
        const QSpinBox *spin = Child<QSpinBox>(editor, name);
        EXPECT_EQ((std::array<int, 3>{spin->value(), spin->minimum(), spin->maximum()}), values) << name;
    }
    // The index is also the number kept in the settings: FrontContent is stored as "1" for this
    // default, and "0" stands for None.
    EXPECT_EQ(Child<QComboBox>(editor, "dxedtFrontContent")->currentIndex(), 1);
    EXPECT_EQ(Child<QComboBox>(editor, "dxedtBackContent")->currentIndex(), 2);
    const CoverSettings settings = editor.Settings();
    EXPECT_EQ(settings.sideColor, QColor(0xF8, 0xF8, 0xF8));
    EXPECT_EQ(settings.front.titleFont.font.pointSize(), 22);
    EXPECT_TRUE(settings.back.titleFont.font.italic());

    // The folder's name fills all three titles, while the path goes to the read-only folder box
    // and the comment to the memo. The listing is left empty here.
    editor.ShowFolder({QStringLiteral("Disc 1\\"), QStringLiteral("Disc 1"), QStringLiteral("notes"), {}});
    for (const char *title : {"dxedtFrontTitle", "dxedtBackTitle", "dxedtSideTitle"})
        EXPECT_EQ(Child<QLineEdit>(editor, title)->text(), QStringLiteral("Disc 1")) << title;
    EXPECT_EQ(Child<QLineEdit>(editor, "dxedtFolder")->text(), QStringLiteral("Disc 1\\"));
    EXPECT_TRUE(Child<QLineEdit>(editor, "dxedtFolder")->isReadOnly());
    EXPECT_EQ(Child<QPlainTextEdit>(editor, "dxmemComment")->toPlainText(), QStringLiteral("notes"));

    editor.show();
    // The preview is the A4 sheet at the screen's resolution, shown in 210 x 297 at
    // least; a larger dialog shows it larger, in the sheet's shape.
    const double x = PixelsPerMM(editor.logicalDpiX());
    // Width and height are scaled by their own logical resolution, since a screen's horizontal and
    // vertical dpi may differ.
    EXPECT_EQ(editor.Preview().Sheet().size(), QSize(MMToPixels(210, x), MMToPixels(297, PixelsPerMM(editor.logicalDpiY()))));
    const QRect small = editor.Preview().SheetRect();
    EXPECT_GE(small.width(), 210);
    EXPECT_GE(small.height(), 297);
    editor.resize(editor.size() + QSize(300, 300));
    // The new layout and the larger preview arrive through the event loop, so the test waits
    // instead of reading at once. Of the 300 pixels added to the dialog, more than 200 must reach
    // the sheet's height.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.Preview().SheetRect().height() > small.height() + 200; }, 10000));
    const QRect large = editor.Preview().SheetRect();
    // The target is 210 / 297 = 0.707; the tolerance covers the rounding of both sides to whole
    // pixels.
    EXPECT_NEAR(double(large.width()) / large.height(), 210.0 / 297.0, 0.01);
}

TEST_F(DialogCoverTest, SettingsReadAndWrittenAsStored)
{
    const QString picture = m_folder + QStringLiteral("/front.png");
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));
    // The semicolon is deliberate: the encoded font separates its fields with semicolons, so a
    // family name that contains one shows whether it comes back whole.
    QFont serif(QStringLiteral("Serif;Odd"));
    serif.setPointSizeF(12.5);
    serif.setWeight(QFont::Bold);
    serif.setUnderline(true);
    {
        SettingsStore store(QStringLiteral("CoverEditor"));
        store.WriteInteger(QStringLiteral("FrontWidth"), 130);
        store.WriteInteger(QStringLiteral("SideHeight"), 99); // out of range: the control's limit holds
        store.WriteString(QStringLiteral("FrontImagePath"), picture);
        // The file is never created, so this path cannot be decoded into a picture.
        store.WriteString(QStringLiteral("BackImagePath"), m_folder + QStringLiteral("/missing.png"));
        store.WriteString(QStringLiteral("BackContent"), QStringLiteral("0"));
        store.WriteInteger(QStringLiteral("FrontColor"), 0x0000FF); // red as 0x00BBGGRR
        store.WriteBinary(QStringLiteral("FrontTitleFont"), EncodeCoverFont(serif));
        // Blue, as the low byte is red. It counts because a font is stored beside it, unlike the
        // back's colour below.
        store.WriteInteger(QStringLiteral("FrontTitleFontColor"), 0xFF0000);
        store.WriteInteger(QStringLiteral("BackTitleFontColor"), 0x00FF00); // no font beside it: ignored
        // The values are synced and this store is closed before the editor opens its own and reads
        // them.
        store.Sync();
    }
    {
        TDialogCover editor;
        const CoverSettings settings = editor.Settings();
        EXPECT_EQ(settings.front.width, 130);
        // The stored 99 is held at the control's maximum of 12, and Settings() reports the held
        // value.
        EXPECT_EQ(settings.sideWidth, 12);
        EXPECT_EQ(settings.front.color, QColor(Qt::red));
        EXPECT_EQ(settings.front.titleFont.font.family(), QStringLiteral("Serif;Odd"));
        EXPECT_EQ(settings.front.titleFont.font.pointSizeF(), 12.5);
        EXPECT_TRUE(settings.front.titleFont.font.bold());
        EXPECT_TRUE(settings.front.titleFont.font.underline());
        EXPECT_EQ(settings.front.titleFont.color, QColor(Qt::blue));
        // Green was stored without a font for the back title, so the default black stays.
        EXPECT_EQ(settings.back.titleFont.color, QColor(Qt::black));
        EXPECT_EQ(settings.back.content, CoverContent::None);
        EXPECT_EQ(settings.front.picture.pixelColor(0, 0), QColor(Qt::blue));
        // A picture that cannot be decoded is absent, its path kept.
        EXPECT_TRUE(settings.back.picture.isNull());
        EXPECT_EQ(Child<QLineEdit>(editor, "dxedtBackImage")->text(), m_folder + QStringLiteral("/missing.png"));
        // The true selects the front: its stored path is empty further down, while the back's path
        // is unchanged.
        editor.SetPicture(true, QString()); // the second button of the picture box
        Child<QSpinBox>(editor, "dxedtBackHeight")->setValue(95);
        editor.SaveSettings();
    }
    const SettingsStore store(QStringLiteral("CoverEditor"), SettingsStore::Mode::ReadOnly);
    EXPECT_EQ(store.ReadInteger(QStringLiteral("FrontColor")), 0x0000FF);
    // The key was not written by the test. Saving stores the untouched defaults as well, and this
    // grey reads the same in either byte order.
    EXPECT_EQ(store.ReadInteger(QStringLiteral("SideColor")), 0xF8F8F8);
    EXPECT_EQ(store.ReadInteger(QStringLiteral("BackHeight")), 95);
    // The held value replaces the 99 that was stored, so saving brings an out-of-range entry back
    // into its limits.
    EXPECT_EQ(store.ReadInteger(QStringLiteral("SideHeight")), 12);
    EXPECT_EQ(store.ReadString(QStringLiteral("FrontImagePath")), QString());
    EXPECT_EQ(store.ReadString(QStringLiteral("BackImagePath")), m_folder + QStringLiteral("/missing.png"));
    EXPECT_EQ(store.ReadString(QStringLiteral("FrontContent")), QStringLiteral("1"));
    EXPECT_EQ(store.ReadInteger(QStringLiteral("FrontTitleFontColor")), 0xFF0000);
    QFont font;
    ASSERT_TRUE(DecodeCoverFont(store.ReadBinary(QStringLiteral("FrontTitleFont")), font));
    // The font has made the whole trip here: encoded, read by the editor, saved again and decoded,
    // with its 12.5 points and the semicolon in its name intact.
    EXPECT_EQ(font, serif);
}

TEST(CoverFontEncoding, RoundTripsAndRefusesWhatIsNotOne)
{
    QFont plain(QStringLiteral("DejaVu Sans"), 10);
    // The encoded text for this family holds one semicolon more than there are separators. The
    // family is the last field, so the decoder has to take everything after the fifth separator as
    // the name.
    QFont styled(QStringLiteral("A;B"));
    styled.setPointSizeF(7.25);
    styled.setWeight(QFont::Light);
    styled.setItalic(true);
    styled.setStrikeOut(true);
    for (const QFont &font : {plain, styled}) {
        QFont decoded;
        ASSERT_TRUE(DecodeCoverFont(EncodeCoverFont(font), decoded));
        EXPECT_EQ(decoded, font);
    }
    // In turn: nothing at all, five fields with the family absent, a size that is no number, a
    // weight above QFont's limit of 1000, a size of zero, and a family field that is there but
    // empty.
    for (const char *bad : {"", "10;400;0;0;0", "x;400;0;0;0;Arial", "10;5000;0;0;0;Arial", "0;400;0;0;0;Arial",
                            "10;400;0;0;0;"}) {
        QFont font;
        EXPECT_FALSE(DecodeCoverFont(QByteArray(bad), font)) << bad;
    }
}

TEST_F(DialogCoverTest, PdfHoldsTheSheetOnA4)
{
    // The absence of the renderer fails the test instead of skipping it, so a machine without it
    // cannot pass unnoticed.
    if (!TestSupport::HaveTool(QStringLiteral("pdftoppm")))
        GTEST_FAIL() << "pdftoppm (poppler-utils) is needed";
    {
        // Red and blue tell the front and the side strips apart on the page, and content "0"
        // (None) keeps text away from the sampled points.
        SettingsStore store(QStringLiteral("CoverEditor"));
        store.WriteInteger(QStringLiteral("FrontColor"), 0x0000FF);
        store.WriteInteger(QStringLiteral("SideColor"), 0xFF0000);
        store.WriteString(QStringLiteral("FrontContent"), QStringLiteral("0"));
        store.WriteString(QStringLiteral("BackContent"), QStringLiteral("0"));
        store.Sync();
    }
    TDialogCover editor;
    editor.ShowFolder({QStringLiteral("Disc 1\\"), QString(), QString(), {}});
    const QString pdf = m_folder + QStringLiteral("/cover.pdf");
    ASSERT_TRUE(editor.SaveAsPdf(pdf));
    // At 96 dots per inch a page pixel equals a CoverLayout pixel at PixelsPerMM(96). The
    // -singlefile option writes page.png without a page number in its name.
    ASSERT_EQ(TestSupport::Run(QStringLiteral("pdftoppm"),
                               {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"),
                                QStringLiteral("-singlefile"), pdf, m_folder + QStringLiteral("/page")}),
              0);
    const QImage page(m_folder + QStringLiteral("/page.png"));
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.size(), QSize(794, 1123)); // A4 at 96 dpi
    // Colours near their mark: the page is smoothed when rendered.
    const auto near = [&page](int x, int y, QColor expected) {
        const QColor color = page.pixelColor(x, y);
        return std::abs(color.red() - expected.red()) < 24 && std::abs(color.green() - expected.green()) < 24
               && std::abs(color.blue() - expected.blue()) < 24;
    };
    // Front at 20 mm from the paper's corner, 120 mm square; the side strips below it.
    const CoverGeometry geometry = CoverLayout(editor.Settings(), PixelsPerMM(96), PixelsPerMM(96));
    EXPECT_TRUE(near(geometry.front.center().x(), geometry.front.bottom() - 10, Qt::red));
    EXPECT_TRUE(near(geometry.front.left() - 8, geometry.front.center().y(), Qt::white));
    EXPECT_TRUE(near(geometry.leftStrip.center().x(), geometry.leftStrip.bottom() - 10, Qt::blue));
    // BackColor was not written, so the back shows its default white.
    EXPECT_TRUE(near(geometry.back.center().x(), geometry.back.center().y(), Qt::white));

    // The frame at the printer's resolution: 9 pixels of silver across the front's left edge.
    const CoverGeometry fine = CoverLayout(editor.Settings(), PixelsPerMM(1200), PixelsPerMM(1200));
    EXPECT_EQ(fine.pen, 9);
    // The crop starts 15 pixels before the front's edge, which puts the edge at x = 15 of its 30
    // columns. At 1200 dpi 20 mm is 945 pixels, so the crop covers columns 930 to 959 of the page.
    const int left = fine.front.left() - 15;
    ASSERT_EQ(TestSupport::Run(QStringLiteral("pdftoppm"),
                               {QStringLiteral("-r"), QStringLiteral("1200"), QStringLiteral("-png"),
                                QStringLiteral("-singlefile"), QStringLiteral("-x"), QString::number(left),
                                QStringLiteral("-y"), QString::number(fine.front.center().y()), QStringLiteral("-W"),
                                QStringLiteral("30"), QStringLiteral("-H"), QStringLiteral("4"), pdf,
                                m_folder + QStringLiteral("/edge")}),
              0);
    const QImage edge(m_folder + QStringLiteral("/edge.png"));
    ASSERT_EQ(edge.size(), QSize(30, 4));
    EXPECT_EQ(edge.pixelColor(0, 2), QColor(Qt::white));
    // Nine pixels centred on x = 15 cover 11 to 19. The loop checks 12 to 18 and leaves out the
    // outermost pixel on each side, where the renderer may blend.
    for (int x = 12; x <= 18; ++x)
        EXPECT_EQ(edge.pixelColor(x, 2), QColor(0xC0, 0xC0, 0xC0)) << x;
    EXPECT_EQ(edge.pixelColor(29, 2), QColor(Qt::red));
}

TEST_F(DialogCoverTest, ExecuteComposesShowsAndKeepsTheSettingsOnCancel)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    // Execute does not return until the editor closes, so the editor has to be worked from a timer
    // that fires inside its event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *editor = qobject_cast<TDialogCover *>(QApplication::activeModalWidget());
        // The cast gives null while the progress dialog is the active modal window, and the
        // visibility test passes over an editor that is not on screen; in both cases the next tick
        // tries again.
        if (!editor || !editor->isVisible())
            return;
        seen = true;
        EXPECT_EQ(Child<QLineEdit>(*editor, "dxedtFrontTitle")->text(), QStringLiteral("Disc 1"));
        Child<QSpinBox>(*editor, "dxedtFrontWidth")->setValue(111);
        // Cancel is clicked on purpose: the width of 111 must still be stored, since the editor
        // keeps its settings however it is closed by this button.
        Child<QPushButton>(*editor, "btnCancel")->click();
    });
    poll.start();
    TDialogCover::Execute(m_owner, m_cd, nullptr);
    poll.stop();
    // Without this, an Execute that returned before showing the editor would skip the checks
    // inside the timer's lambda unseen.
    EXPECT_TRUE(seen);
    EXPECT_EQ(SettingsStore(QStringLiteral("CoverEditor"), SettingsStore::Mode::ReadOnly)
                  .ReadInteger(QStringLiteral("FrontWidth")),
              111);
}

} // namespace
