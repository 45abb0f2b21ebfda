// The Properties dialog over a real catalogue opened by the catalogue's owner: the
// fields it shows, the property list's commands, and what OK and Cancel write.

#include "browser/BrowserWindow.h"
#include "browser/DialogProperty.h"
#include "browser/EntryIcons.h"
#include "catalogue/CatalogueOwner.h"
#include "catalogue/QORBDatabase.h"
#include "catalogue/RenamedEntries.h"
#include "shell/Languager.h"
#include "shell/gui/FormHelpers.h"
#include "support/OwnerOpen.h"
#include "support/TestPoll.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace quorbis;

namespace {

// Each test here gets a fresh catalogue of six entries, written directly to disk and then handed
// to a CatalogueOwner that answers requests asynchronously. Tests reach the Properties dialog in
// two ways: Open shows one non-modally and waits until it is loaded, while Execute runs it modally
// and drives it from a poll set up beforehand. What OK or Cancel left behind is checked by
// ReadBack, which queues a read behind the dialog's own requests and waits for the owner to have
// nothing pending. The constants below are shared by the fixture and the tests, so changing them
// changes the expected rows and written text.
const QString kSongProperties = QStringLiteral("Title=A\r\nNoEquals\r\nA=B=C\r\nYear=1999");
// The length is given because the text has a NUL inside: 5 + 1 + 5 = 11 bytes. Without it the
// array would end at "hello", and the later comparison could not show that the whole attachment
// survives.
const QByteArray kSongText("hello\0world", 11);

// A volume root "CD1" scanned from /media/cd1/ with files and a folder below it,
// and a top-level file outside any volume.
class DialogPropertyTest : public ::testing::Test {
protected:
    // Builds the catalogue with a direct TQORBDatabase in its own scope, so that object is gone
    // before the owner opens the same file. A failed ASSERT here also keeps the test body from
    // running.
    void SetUp() override
    {
        const QString fileName = TestSupport::NewFolder(QStringLiteral("properties")) + QStringLiteral("/cds.qrb");
        ASSERT_TRUE(TQORBDatabase::CreateDatabase(fileName));
        {
            TQORBDatabase db;
            ASSERT_TRUE(db.Open(fileName));
            // The key is only the lookup name for Id; the place in the tree comes from parent, so
            // a folder has to be added before its contents. The stored name is the part after the
            // last slash: "CD1/Docs/x.txt" is stored as "x.txt".
            const auto add = [&](const char *key, std::int32_t parent, std::uint32_t attributes, std::int64_t size,
                                 const QString &properties = {}, const QString &comment = {}) {
                FilePtr file = TQORBFile::Acquire(db.CreateEntry(parent));
                file->Name = QString::fromUtf8(key).section(QLatin1Char('/'), -1);
                file->Attributes = attributes;
                file->FileSize = size;
                file->Created = 36526.25; // 2000-01-01 06:00
                // The fraction is the time of day, so .5 is noon. No access time is set, which the
                // file tab test relies on when it expects that field to be empty.
                file->Modified = 36526.5;
                file->Properties = properties;
                file->Comment = comment;
                db.WriteEntry(*file);
                db.WriteNotes(*file);
                m_ids[key] = file->ID;
                return file->ID;
            };
            // The PATH line is what the expected values of dxedtOriginal start with: for x.txt in
            // Docs it gives /media/cd1/Docs/.
            const std::int32_t cd = add("CD1", 0, faDirectory | faVolume, 0,
                                        QStringLiteral("PATH=/media/cd1/\r\nVolume name=CD1"));
            const std::int32_t song = add("CD1/song.mp3", cd, faArchive | faReadOnly | faHidden, 1048576,
                                          kSongProperties, QStringLiteral("liner\r\nnote"));
            // A newly acquired record holds just the ID and the attachment. The name, size and
            // notes written above must survive WriteAttach, as the tests read them back.
            FilePtr attach = TQORBFile::Acquire(song);
            attach->AttachType = atText;
            attach->AttachData = kSongText;
            db.WriteAttach(*attach);
            // One byte less than song.mp3, so the two files sit on either side of the limit
            // between KB and MB: 1024 * 1024 = 1048576.
            add("CD1/small.bin", cd, faArchive, 1048575);
            const std::int32_t docs = add("CD1/Docs", cd, faDirectory, 0);
            add("CD1/Docs/x.txt", docs, faArchive, 10, QStringLiteral("c=3\r\na=1\r\nb=2"));
            add("empty.txt", 0, faArchive, 0);
        }
        ASSERT_TRUE(TestSupport::OpenInOwner(m_owner, fileName));
    }

    // Runs the event loop while it waits, so the owner's answers can be delivered meanwhile. It
    // returns false if requests are still pending after 30 seconds.
    [[nodiscard]] bool Settle() { return QTest::qWaitFor([this] { return m_owner.Pending() == 0; }, 30000); }
    // A key that SetUp did not add throws from at(), so a misspelt key fails the test instead of
    // quietly yielding ID 0.
    std::int32_t Id(const char *key) const { return m_ids.at(key); }

    // A dialog on the entry, shown, with the catalogue's answer in its fields.
    std::unique_ptr<TDialogProperty> Open(const char *key)
    {
        return OpenId(Id(key));
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value; after a
    // timeout the caller still gets the dialog, not loaded. The dialog works through m_owner, so
    // it has to be destroyed before the fixture is.
    std::unique_ptr<TDialogProperty> OpenId(std::int32_t id)
    {
        auto dialog = std::make_unique<TDialogProperty>(id, m_owner);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->IsLoaded(); }, 30000));
        return dialog;
    }

    // The entry as the catalogue holds it now (read through the owner, after
    // everything posted before).
    FilePtr ReadBack(const char *key)
    {
        // The callback writes into this local by reference, so the wait below has to come before
        // the return. The pointer stays null if the callback does not run, which callers may check
        // before using it.
        FilePtr result;
        m_owner.Request<FilePtr>(
            CatalogueOwner::Wait::None, &m_owner,
            [id = Id(key)](TQORBDatabase &db) {
                // Entry, notes and attachment are read by separate calls, and all three are needed
                // because the tests compare fields from each. The ID was copied when the lambda
                // was made, so the request does not touch the fixture's map.
                FilePtr file = TQORBFile::Acquire(id);
                db.ReadEntry(*file);
                db.ReadNotes(*file);
                db.ReadAttach(*file);
                return file;
            },
            CatalogueOwner::IfDone([&result](FilePtr file) { result = std::move(file); }));
        EXPECT_TRUE(Settle());
        return result;
    }

    // Runs Execute on the entry; act gets the dialog once its fields are filled.
    bool Execute(const char *key, std::function<void(TDialogProperty &)> act)
    {
        // Has to exist before the modal call below, which does not return until the dialog is
        // closed. The cast gives null for no modal window or another kind of one, so act waits for
        // this dialog with its fields filled. act must therefore end by closing the dialog, as the
        // tests do with OK or Cancel.
        const TestPoll poll(
            [] {
                const auto *dialog = qobject_cast<TDialogProperty *>(QApplication::activeModalWidget());
                return dialog && dialog->IsLoaded();
            },
            [act] { act(*qobject_cast<TDialogProperty *>(QApplication::activeModalWidget())); });
        const bool accepted = TDialogProperty::Execute(Id(key), m_owner, nullptr);
        // If the dialog went away early, act never ran and its checks were skipped, so that has to
        // count as a failure. The poll is then stopped so that it cannot act on a dialog opened
        // later in the same test.
        EXPECT_TRUE(poll.Done()) << "the dialog closed before its fields were filled";
        poll.Stop();
        return accepted;
    }

    // Joins the two columns of each row with "=", in the order shown. The joined text does not
    // tell where a value with its own "=" was split: "A=B=C" reads the same for name A as for name
    // A=B.
    static QStringList Rows(TDialogProperty &dialog)
    {
        QStringList rows;
        const QStandardItemModel &model = dialog.PropertiesModel();
        for (int row = 0; row < model.rowCount(); ++row)
            rows << model.item(row, 0)->text() + QLatin1Char('=') + model.item(row, 1)->text();
        return rows;
    }
    static void Click(TDialogProperty &dialog, const char *button)
    {
        dialog.findChild<QPushButton *>(QString::fromLatin1(button))->click();
    }
    // findChild also gives null when the name exists but the widget is of another class. Throwing
    // the name lets callers use the result without a check and says which widget was not found.
    template <class Widget>
    static Widget &Child(TDialogProperty &dialog, const char *name)
    {
        auto *widget = dialog.findChild<Widget *>(QString::fromLatin1(name));
        if (!widget)
            throw std::runtime_error(name);
        return *widget;
    }
    // Always picks the name column. Tests that need the value column set the current index
    // themselves, since the column decides which cell a new property's editor opens on.
    static void Focus(TDialogProperty &dialog, int row)
    {
        dialog.PropertiesView().setCurrentIndex(dialog.PropertiesModel().index(row, 0));
    }
    // Saves nothing unless QRB_TEST_PICTURES names a folder, so ordinary runs leave no pictures
    // behind.
    static void SavePicture(QWidget &widget, const QString &name)
    {
        const QString folder = qEnvironmentVariable("QRB_TEST_PICTURES");
        if (!folder.isEmpty())
            widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // The test framework builds a new fixture for each test, so no test sees another's edits or
    // owner.
    CatalogueOwner m_owner;
    std::map<std::string, std::int32_t> m_ids;
};

TEST_F(DialogPropertyTest, OkWithoutChangeRewritesTheEntryWithPropertiesEndingInCrLf)
{
    QStringList shownRows;
    QString shownCaption;
    QString shownComment;
    // The values are copied out inside the callback because the dialog no longer exists for the
    // test once Execute returns.
    EXPECT_TRUE(Execute("CD1/song.mp3", [&](TDialogProperty &dialog) {
        shownRows = Rows(dialog);
        shownCaption = Child<QLineEdit>(dialog, "dxedtCaption").text();
        shownComment = Child<QPlainTextEdit>(dialog, "dxmemComment").toPlainText();
        Click(dialog, "btnOK");
    }));
    // Sorted by name at open; a line without "=" is a row with an empty name.
    EXPECT_EQ(shownRows, (QStringList{QStringLiteral("=NoEquals"), QStringLiteral("A=B=C"),
                                      QStringLiteral("Title=A"), QStringLiteral("Year=1999")}));
    EXPECT_EQ(shownCaption, QStringLiteral("song.mp3"));
    // The stored CR LF is a plain LF in the editor. The read-back below shows that it becomes CR
    // LF again when written.
    EXPECT_EQ(shownComment, QStringLiteral("liner\nnote"));

    const FilePtr after = ReadBack("CD1/song.mp3");
    ASSERT_TRUE(after);
    // OK writes the rows as shown, not the text as loaded: the order is the sorted one, "NoEquals"
    // gains a leading "=" for its empty name, and the last line gets a CR LF that the stored text
    // lacked.
    EXPECT_EQ(after->Properties, QStringLiteral("=NoEquals\r\nA=B=C\r\nTitle=A\r\nYear=1999\r\n"));
    EXPECT_EQ(after->Name, QStringLiteral("song.mp3"));
    EXPECT_EQ(after->Comment, QStringLiteral("liner\r\nnote"));
    // The dialog rewrites the entry, so whatever it does not let the user edit has to come through
    // unchanged, including the bytes after the attachment's NUL.
    EXPECT_EQ(after->AttachType, atText);
    EXPECT_EQ(after->AttachData, kSongText);
    EXPECT_EQ(after->FileSize, 1048576);
    EXPECT_EQ(after->Attributes, faArchive | faReadOnly | faHidden);
    EXPECT_DOUBLE_EQ(after->Modified, 36526.5);
}

TEST_F(DialogPropertyTest, CancelWritesNothingAndEditsAreWrittenOnOk)
{
    EXPECT_FALSE(Execute("CD1/song.mp3", [](TDialogProperty &dialog) {
        Child<QLineEdit>(dialog, "dxedtCaption").setText(QStringLiteral("changed"));
        dialog.OnPropertyDelete();
        Click(dialog, "btnCancel");
    }));
    FilePtr after = ReadBack("CD1/song.mp3");
    EXPECT_EQ(after->Name, QStringLiteral("song.mp3"));
    // A stricter check than it seems: even an OK without edits would have sorted the lines and
    // added the final CR LF, so equality with the initial text shows that nothing was written.
    EXPECT_EQ(after->Properties, kSongProperties);

    EXPECT_TRUE(Execute("CD1/song.mp3", [](TDialogProperty &dialog) {
        Child<QLineEdit>(dialog, "dxedtCaption").setText(QStringLiteral("renamed.mp3"));
        auto &comment = Child<QPlainTextEdit>(dialog, "dxmemComment");
        // Selecting everything makes the typed keys replace "liner" and "note". Return is sent as
        // a key to check that a typed line break is stored as CR LF.
        comment.selectAll();
        QTest::keyClicks(&comment, QStringLiteral("one"));
        QTest::keyClick(&comment, Qt::Key_Return);
        QTest::keyClicks(&comment, QStringLiteral("two"));
        // Row 0 is "=NoEquals", as the empty name sorts first. Once it is deleted, "A=B=C" moves
        // up to row 0, and its value is the one edited next.
        Focus(dialog, 0);
        dialog.OnPropertyDelete(); // no question
        // OK while the in-place editor is still open keeps what was typed.
        dialog.PropertiesView().setCurrentIndex(dialog.PropertiesModel().index(0, 1));
        dialog.OnPropertyModify();
        auto *editor = qobject_cast<QLineEdit *>(dialog.PropertiesView().indexWidget(dialog.PropertiesModel().index(0, 1)));
        if (editor) {
            editor->selectAll();
            QTest::keyClicks(editor, QStringLiteral("D"));
        } else {
            // An ASSERT would return from this lambda with the dialog still open, and Execute
            // would then keep waiting for it to close.
            ADD_FAILURE() << "no in-place editor"; // OK still closes the dialog
        }
        // click() does not move the keyboard focus, so no loss of focus ends the edit for the
        // dialog; OK itself has to take over the open editor's text.
        Click(dialog, "btnOK");
    }));
    after = ReadBack("CD1/song.mp3");
    EXPECT_EQ(after->Name, QStringLiteral("renamed.mp3"));
    EXPECT_EQ(after->Comment, QStringLiteral("one\r\ntwo"));
    // A rescan finds the renamed file by the name the disk has.
    QString diskName;
    // Queued after the dialog's write, so it sees the new caption already stored and must still
    // give the earlier name.
    m_owner.Request<QString>(
        CatalogueOwner::Wait::None, &m_owner,
        [id = Id("CD1/song.mp3")](TQORBDatabase &db) { return RenamedEntries::DiskName(db, id); },
        CatalogueOwner::IfDone([&diskName](QString name) { diskName = std::move(name); }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(diskName, QStringLiteral("song.mp3"));
    // Shows where the line was split: the name is A and the value was "B=C", so replacing the
    // value with D leaves "A=D".
    EXPECT_EQ(after->Properties, QStringLiteral("A=D\r\nTitle=A\r\nYear=1999\r\n"));
}

TEST_F(DialogPropertyTest, MovesChangeTheWrittenOrderAndStopAtTheEnds)
{
    EXPECT_TRUE(Execute("CD1/Docs/x.txt", [](TDialogProperty &dialog) {
        const QStringList sorted{QStringLiteral("a=1"), QStringLiteral("b=2"), QStringLiteral("c=3")};
        EXPECT_EQ(Rows(dialog), sorted);
        // Up on the first row and Down on the last must change neither the order nor, for the last
        // row, the focus.
        Focus(dialog, 0);
        dialog.OnPropertyUp();
        EXPECT_EQ(Rows(dialog), sorted);
        Focus(dialog, 2);
        dialog.OnPropertyDown();
        EXPECT_EQ(Rows(dialog), sorted);
        EXPECT_EQ(dialog.PropertiesView().currentIndex().row(), 2);

        Focus(dialog, 0);
        dialog.OnPropertyDown(); // b a c, the moved row stays focused
        EXPECT_EQ(dialog.PropertiesView().currentIndex().row(), 1);
        Focus(dialog, 2);
        dialog.OnPropertyUp(); // b c a
        EXPECT_EQ(dialog.PropertiesView().currentIndex().row(), 1);
        Click(dialog, "btnOK");
    }));
    // The file was stored as c, a, b and opened as a, b, c. The two moves give b, c, a, and OK
    // must write that order without sorting it again.
    EXPECT_EQ(ReadBack("CD1/Docs/x.txt")->Properties, QStringLiteral("b=2\r\nc=3\r\na=1\r\n"));
}

TEST_F(DialogPropertyTest, AddAppendsOnAnEmptyListOpensItsEditorAndResorts)
{
    // The new row's name is a translated text, so the expectations are built from it. An empty
    // text would make the checks on that name meaningless.
    const QString newName = TLanguager::Instance().GetText(QStringLiteral("msgNewProperty"));
    ASSERT_FALSE(newName.isEmpty());
    {
        auto dialog = Open("empty.txt");
        dialog->activateWindow();
        ASSERT_EQ(dialog->PropertiesModel().rowCount(), 0);
        dialog->OnPropertyAdd();
        ASSERT_EQ(dialog->PropertiesModel().rowCount(), 1);
        EXPECT_EQ(Rows(*dialog), QStringList{newName + QLatin1Char('=')});
        const QModelIndex current = dialog->PropertiesView().currentIndex();
        EXPECT_EQ(current.row(), 0);
        EXPECT_NE(dialog->PropertiesView().indexWidget(current), nullptr) << "the in-place editor is open";
        // The text is already complete while the editor is still open: the new row counts with its
        // default name and an empty value.
        EXPECT_EQ(dialog->PropertiesText(), newName + QStringLiteral("=\r\n"));
    }
    // With rows: a move is undone by the re-sort; the editor opens on the focused column.
    auto dialog = Open("CD1/Docs/x.txt");
    // Makes the order b, a, c, so that the later a, b, c can come only from the sort done by
    // adding.
    Focus(*dialog, 0);
    dialog->OnPropertyDown();
    dialog->PropertiesView().setCurrentIndex(dialog->PropertiesModel().index(0, 1));
    dialog->OnPropertyAdd();
    QStringList expected{QStringLiteral("a=1"), QStringLiteral("b=2"), QStringLiteral("c=3"), newName + QLatin1Char('=')};
    // Compares just the part before the first "=". Where the new row lands depends on the
    // translated name, so its place is computed here instead of being written down.
    std::sort(expected.begin(), expected.end(), [](const QString &x, const QString &y) {
        return x.section(QLatin1Char('='), 0, 0) < y.section(QLatin1Char('='), 0, 0);
    });
    EXPECT_EQ(Rows(*dialog), expected);
    const QModelIndex current = dialog->PropertiesView().currentIndex();
    // The focus must follow the new row to its sorted place and stay in the value column chosen
    // before adding.
    EXPECT_EQ(dialog->PropertiesModel().item(current.row(), 0)->text(), newName);
    EXPECT_EQ(current.column(), 1);
    EXPECT_NE(dialog->PropertiesView().indexWidget(current), nullptr);
}

TEST_F(DialogPropertyTest, MenuCommandsFollowTheFocusedRow)
{
    auto dialog = Open("CD1/Docs/x.txt");
    // An unknown item name is reported as a failure as well as returning false; otherwise the
    // checks that expect a disabled item would pass for an item that does not exist.
    const auto enabled = [&dialog](const char *name) {
        for (QAction *action : dialog->PropertiesMenu().actions())
            if (action->objectName() == QLatin1String(name))
                return action->isEnabled();
        ADD_FAILURE() << "no menu item " << name;
        return false;
    };
    Focus(*dialog, 0);
    EXPECT_FALSE(enabled("miPropertyUp"));
    EXPECT_TRUE(enabled("miPropertyDown"));
    Focus(*dialog, 2);
    EXPECT_TRUE(enabled("miPropertyUp"));
    EXPECT_FALSE(enabled("miPropertyDown"));
    EXPECT_TRUE(enabled("miPropertyDelete"));
    // The shortcut works from the list.
    Child<QTabWidget>(*dialog, "pcFileProperty").setCurrentIndex(2);
    dialog->activateWindow();
    dialog->PropertiesView().setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QTest::keyClick(&dialog->PropertiesView(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Rows(*dialog), (QStringList{QStringLiteral("a=1"), QStringLiteral("c=3"), QStringLiteral("b=2")}));
    SavePicture(*dialog, QStringLiteral("properties-list"));
}

// The catalogue keeps a caption's first 260 bytes of UTF-8: the field stops there,
// by typing or by pasting, never inside a character.
TEST_F(DialogPropertyTest, CaptionStopsAtTheStoredLimitInBytes)
{
    // Key presses that carry any character (QTest's own map knows only ASCII).
    const auto type = [](QWidget &widget, const QString &text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&widget, &press);
        }
    };
    auto dialog = Open("CD1/small.bin");
    auto &caption = Child<QLineEdit>(*dialog, "dxedtCaption");
    // kept counts characters, not bytes: 130 Cyrillic letters fill the limit exactly, as 130 * 2 =
    // 260.
    struct Case { QString typed; qsizetype kept; };
    const Case cases[] = {
        {QString(270, QLatin1Char('x')), 260},
        {QString(200, QChar(0x0416)), 130},                    // Cyrillic: two bytes each
        {QStringLiteral("a") + QString(200, QChar(0x0416)), 130}, // 1 + 129 * 2 bytes: the last one does not fit
    };
    for (const Case &c : cases) {
        caption.clear();
        type(caption, c.typed);
        // The exact count catches a field that stops too early; the byte check after it catches
        // one that stops too late.
        EXPECT_EQ(caption.text().size(), c.kept) << c.typed.left(3).toStdString();
        EXPECT_LE(caption.text().toUtf8().size(), 260);
        caption.clear();
        caption.insert(c.typed); // as a paste does
        EXPECT_EQ(caption.text().size(), c.kept) << c.typed.left(3).toStdString();
    }
    // Typing at the limit in the middle keeps what follows the cursor.
    caption.setText(QString(130, QChar(0x0416)));
    // The field is full at 130 * 2 = 260 bytes, so both letters have to be refused. Accepting them
    // and cutting the end would lose the last character.
    caption.setCursorPosition(10);
    type(caption, QStringLiteral("zz"));
    EXPECT_EQ(caption.text(), QString(130, QChar(0x0416)));
}

// A property is added, named and valued by keys alone: Tab goes from the name to
// the value of the same row.
TEST_F(DialogPropertyTest, AddedPropertyIsNamedAndValuedByKeysAndByMouse)
{
    auto dialog = Open("CD1/Docs/x.txt");
    Child<QTabWidget>(*dialog, "pcFileProperty").setCurrentIndex(2);
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QTreeView &view = dialog->PropertiesView();
    view.setFocus();
    Focus(*dialog, 0);
    // Types into whatever has the focus, so each call also checks that the step before it moved
    // the focus to an in-place editor. Its ASSERT leaves only this lambda, not the test.
    const auto typeIntoEditor = [](const QString &text, Qt::Key end) {
        QWidget *editor = QApplication::focusWidget();
        ASSERT_NE(qobject_cast<QLineEdit *>(editor), nullptr);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, end);
    };
    QTest::keyClick(&view, Qt::Key_Insert, Qt::ControlModifier);
    typeIntoEditor(QStringLiteral("d"), Qt::Key_Tab);
    typeIntoEditor(QStringLiteral("4"), Qt::Key_Return); // the view commits on its next turn
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rows(*dialog).contains(QStringLiteral("d=4")); }, 30000))
        << Rows(*dialog).join(QLatin1Char(' ')).toStdString();
    for (const char *kept : {"a=1", "b=2", "c=3"})
        EXPECT_TRUE(Rows(*dialog).contains(QString::fromLatin1(kept))) << kept;

    // By mouse: add (on a name cell, so its name is edited), name it, click its value, F2, type.
    Focus(*dialog, 0);
    QTest::keyClick(&view, Qt::Key_Insert, Qt::ControlModifier);
    QWidget *nameEditor = QApplication::focusWidget();
    ASSERT_NE(qobject_cast<QLineEdit *>(nameEditor), nullptr);
    QTest::keyClicks(nameEditor, QStringLiteral("e"));
    // Read after adding, because the sort decides where the new row lands. The index made from it
    // is used again after the click, so the row must not move when its name is committed.
    const int row = view.currentIndex().row();
    const QModelIndex value = dialog->PropertiesModel().index(row, 1);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(value).center());
    EXPECT_TRUE(Rows(*dialog).contains(QStringLiteral("e="))) << "the click ends the name's edit";
    QTest::keyClick(&view, Qt::Key_F2);
    auto *valueEditor = qobject_cast<QLineEdit *>(view.indexWidget(value));
    ASSERT_NE(valueEditor, nullptr) << "F2 edits the clicked value";
    QTest::keyClicks(valueEditor, QStringLiteral("5"));
    QTest::keyClick(valueEditor, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rows(*dialog).contains(QStringLiteral("e=5")); }, 30000))
        << Rows(*dialog).join(QLatin1Char(' ')).toStdString();
    // Three stored rows plus d and e: neither way of adding may leave an extra row behind.
    EXPECT_EQ(dialog->PropertiesModel().rowCount(), 5);
    SavePicture(*dialog, QStringLiteral("properties-added"));
}

TEST_F(DialogPropertyTest, FileTabShowsSizePlaceDatesAndAttributes)
{
    // sizeEnd is matched against the end of the field, so the rounded number in front is left out
    // of the comparison. folder is the path inside the catalogue with backslashes, original the
    // place on the scanned disk.
    struct Case {
        const char *key;
        const char *sizeEnd;
        const char *folder;
        const char *original;
    };
    const Case cases[] = {
        {"CD1", " KB (0 bytes)", "", ""},
        {"CD1/song.mp3", " MB (1 048 576 bytes)", "CD1\\", "/media/cd1/"},
        {"CD1/small.bin", " KB (1 048 575 bytes)", "CD1\\", "/media/cd1/"},
        {"CD1/Docs/x.txt", " KB (10 bytes)", "CD1\\Docs\\", "/media/cd1/Docs/"},
        {"empty.txt", " KB (0 bytes)", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        auto dialog = Open(c.key);
        EXPECT_TRUE(Child<QLineEdit>(*dialog, "dxedtInfoSize").text().endsWith(QString::fromUtf8(c.sizeEnd)))
            << Child<QLineEdit>(*dialog, "dxedtInfoSize").text().toStdString();
        EXPECT_EQ(Child<QLineEdit>(*dialog, "dxedtFolder").text(), QString::fromUtf8(c.folder));
        EXPECT_EQ(Child<QLineEdit>(*dialog, "dxedtOriginal").text(), QString::fromUtf8(c.original));
    }
    // 1048575 / 1024 is just under 1024 and rounds up to it, yet the unit stays KB because the
    // size is below 1048576 bytes. The temporary dialog lives until the end of this statement.
    EXPECT_TRUE(Child<QLineEdit>(*Open("CD1/small.bin"), "dxedtInfoSize").text().startsWith(QStringLiteral("1024")));

    auto dialog = Open("CD1/song.mp3");
    // Matches the attributes set for song.mp3: archive, read-only and hidden are ticked, the other
    // three are not. All six must be disabled, as they only show the entry.
    const std::pair<const char *, bool> boxes[] = {{"dxchckInfoReadonly", true},    {"dxchckInfoSystem", false},
                                                   {"dxchckInfoCompressed", false}, {"dxchckInfoArchive", true},
                                                   {"dxchckInfoHidden", true},      {"dxchckInfoEncrypted", false}};
    for (const auto &[name, checked] : boxes) {
        EXPECT_EQ(Child<QCheckBox>(*dialog, name).isChecked(), checked) << name;
        EXPECT_FALSE(Child<QCheckBox>(*dialog, name).isEnabled()) << name;
    }
    const QLocale locale;
    // Built with the locale in use, so the test is not tied to one language. Removing "t" drops
    // the time zone from the long time format, and trimming drops the space it leaves, as in
    // "h:mm:ss AP t".
    EXPECT_EQ(Child<QLineEdit>(*dialog, "dxedtInfoCreated").text(),
              locale.toString(QDate(2000, 1, 1), QLocale::LongFormat) + QStringLiteral(", ")
                  + locale.toString(QTime(6, 0), QString(locale.timeFormat(QLocale::LongFormat)).remove(QLatin1Char('t')).trimmed()));
    EXPECT_TRUE(Child<QLineEdit>(*dialog, "dxedtInfoAccessed").text().isEmpty()) << "a date not known";
    const QString typeName = EntryIcons::TypeName(QStringLiteral("song.mp3"), false);
    // The system may have no description for the type; the label is then not compared.
    if (!typeName.isEmpty()) {
        EXPECT_EQ(Child<QLabel>(*dialog, "lblFileDescription").text(), typeName);
    }
    for (const char *page : {"tsGeneral", "tsFile", "tsProperties"}) {
        auto &pages = Child<QTabWidget>(*dialog, "pcFileProperty");
        pages.setCurrentWidget(&Child<QWidget>(*dialog, page));
        SavePicture(*dialog, QStringLiteral("properties-") + QString::fromLatin1(page));
    }
}

TEST_F(DialogPropertyTest, NothingCanBeTypedOrConfirmedBeforeTheEntryIsInAndAMissingEntryIsSaid)
{
    {
        // Built directly instead of through Open, which would wait for the load and hide the state
        // checked here. No event loop runs before qWaitFor, so these checks see the dialog without
        // its answer.
        TDialogProperty dialog(Id("CD1/song.mp3"), m_owner);
        dialog.show();
        EXPECT_FALSE(dialog.IsLoaded());
        EXPECT_FALSE(Child<QPushButton>(dialog, "btnOK").isEnabled());
        EXPECT_FALSE(Child<QLineEdit>(dialog, "dxedtCaption").isEnabled());
        EXPECT_FALSE(Child<QPlainTextEdit>(dialog, "dxmemComment").isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsLoaded(); }, 30000));
        EXPECT_TRUE(Child<QPushButton>(dialog, "btnOK").isEnabled());
        EXPECT_TRUE(Child<QLineEdit>(dialog, "dxedtCaption").isEnabled());
        EXPECT_EQ(Child<QLineEdit>(dialog, "dxedtCaption").text(), QStringLiteral("song.mp3"));
        // A disabled field cannot hold the focus, so the caption has to receive it after the load
        // has enabled it.
        EXPECT_EQ(QApplication::focusWidget(), &Child<QLineEdit>(dialog, "dxedtCaption"));
        EXPECT_EQ(dialog.property("helpTopic").toString(), QStringLiteral("Folders/Properties.html"));
    }
    QStringList texts;
    // Set up before the dialog is shown, because the message box appears while the wait below is
    // running and has to be answered for the dialog to close.
    const TestPoll answer = AnswerMessageBoxes({QMessageBox::Ok}, &texts);
    // An ID that none of the six entries is expected to have. The dialog must report this, close
    // as rejected and never count as loaded.
    TDialogProperty dialog(987654, m_owner);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 30000));
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.IsLoaded());
    EXPECT_EQ(texts, QStringList{Text("msgEntryGone")});
}

} // namespace
