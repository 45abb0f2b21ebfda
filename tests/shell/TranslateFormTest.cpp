/*
 * Checks that texts from language files reach the Qt widgets, actions and file dialogs they name.
 * A test writes a .lng file into a temporary folder, selects the language in the TLanguager
 * singleton, then runs TranslateForm over a TestWindow and reads the properties back. The folder
 * is found through the QUORBIS_DATA environment variable, so the variable and the selected
 * language are process-wide state that the fixture has to put back.
 */
#include "shell/gui/FileDialogSpec.h"
#include "shell/Languager.h"
#include "shell/gui/LanguagerForms.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// A small window with one control of each kind the language files address.
class TestWindow : public QWidget {
public:
    TestWindow()
    {
        // The object name picks the [DialogMain] section of the language file; the children's
        // names below match the part of a key before the dot.
        setObjectName(QStringLiteral("DialogMain"));
        setWindowTitle(QStringLiteral("built in"));
        auto *layout = new QVBoxLayout(this);
        m_title = Add<QLabel>(layout, "lblTitle");
        // This name differs from the window's own key, Self, in its first letter's case alone,
        // which makes the clash testable.
        m_self = Add<QLabel>(layout, "self");
        m_button = Add<QPushButton>(layout, "btnStart");
        m_group = Add<QGroupBox>(layout, "grpOptions");
        m_edit = Add<QLineEdit>(layout, "dxedtDatabase");
        // Stands for user input, which a translation must not overwrite.
        m_edit->setText(QStringLiteral("/typed/by/user.qrb"));
        m_tabs = Add<QTabWidget>(layout, "pcNotes");
        m_page = new QWidget;
        m_page->setObjectName(QStringLiteral("tsSearch"));
        // An unnamed page comes first, so the named one sits at index 1 and a title written to the
        // wrong tab would show.
        m_tabs->addTab(new QWidget, QStringLiteral("first"));
        m_tabs->addTab(m_page, QStringLiteral("built in"));
        m_action = new QAction(QStringLiteral("built in"), this);
        m_action->setObjectName(QStringLiteral("actFolderAdd"));
        m_dialog = new FileDialogSpec(QStringLiteral("dlgDatabaseOpen"), this);
    }

    // Creates a control and names it so that the language file can address it. The layout already
    // belongs to the window, so addWidget makes the window the control's parent and owner.
    template <class Widget>
    Widget *Add(QVBoxLayout *layout, const char *name)
    {
        auto *widget = new Widget;
        widget->setObjectName(QLatin1String(name));
        layout->addWidget(widget);
        return widget;
    }

    QLabel *m_title;
    QLabel *m_self;
    QPushButton *m_button;
    QGroupBox *m_group;
    QLineEdit *m_edit;
    QTabWidget *m_tabs;
    QWidget *m_page;
    QAction *m_action;
    FileDialogSpec *m_dialog;
};

// Gives each test an empty language folder and undoes the change to the process afterwards.
class TranslateFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedData = qgetenv("QUORBIS_DATA");
        m_folder = TestSupport::NewFolder(QStringLiteral("forms"));
        qputenv("QUORBIS_DATA", m_folder.toUtf8());
    }
    void TearDown() override
    {
        // The variable goes back before English is selected, so that the singleton is not left on
        // the test's folder for later tests.
        qputenv("QUORBIS_DATA", m_savedData);
        TLanguager::Instance().SelectLanguage(TLanguager::English);
    }
    void WriteLanguage(const char *name, const QByteArray &text) const
    {
        TestSupport::WriteFile(m_folder + QLatin1Char('/') + QLatin1String(name), text);
    }

    QString m_folder;
    QByteArray m_savedData;
};

TEST_F(TranslateFormTest, PropertiesReachTheirQtCounterparts)
{
    // The entries cover the syntax too: names match in any case except Self against self, the
    // value starts after the first equals sign, blanks around it are trimmed unless quoted, and a
    // doubled apostrophe stands for one. So "LBLTITLE.caption = A = B" gives lblTitle the text "A
    // = B". Unknown properties and missing controls are passed over.
    WriteLanguage("QuorbisEng.lng", "[DialogMain]\n"
                                    "Self.Caption=Main\n"
                                    "self.Caption=Lowercase label\n"
                                    "LBLTITLE.caption = A = B\n"
                                    "btnStart.Caption=' Start '\n"
                                    "btnStart.Hint=Don''t wait\n"
                                    "grpOptions.Caption=Options\n"
                                    "dxedtDatabase.Caption=not a text of an edit\n"
                                    "tsSearch.Caption=Search\n"
                                    "actFolderAdd.Caption=Add...\n"
                                    "actFolderAdd.Hint=Add a new folder\n"
                                    "actFolderAdd.Nonsense=ignored\n"
                                    "lblMissing.Caption=ignored\n"
                                    "dlgDatabaseOpen.Title=Open database\n"
                                    "dlgDatabaseOpen.Filter=Databases (*.qrb)|*.qrb|All files (*.*)|*.*\n"
                                    "dlgDatabaseOpen.DefaultExt=qrb\n");
    TLanguager::Instance().SelectLanguage(TLanguager::English);
    TestWindow window;
    TranslateForm(window);

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Main"));
    EXPECT_EQ(window.m_self->text(), QStringLiteral("Lowercase label"));
    EXPECT_EQ(window.m_title->text(), QStringLiteral("A = B"));
    EXPECT_EQ(window.m_button->text(), QStringLiteral(" Start "));
    EXPECT_EQ(window.m_button->toolTip(), QStringLiteral("Don't wait"));
    // One Hint entry fills both the tool tip and the status tip.
    EXPECT_EQ(window.m_button->statusTip(), QStringLiteral("Don't wait"));
    EXPECT_EQ(window.m_group->title(), QStringLiteral("Options"));
    // A Caption for an edit is ignored, since its text is the user's data.
    EXPECT_EQ(window.m_edit->text(), QStringLiteral("/typed/by/user.qrb"));
    EXPECT_EQ(window.m_tabs->tabText(1), QStringLiteral("Search"));
    EXPECT_EQ(window.m_tabs->tabText(0), QStringLiteral("first"));
    EXPECT_EQ(window.m_action->text(), QStringLiteral("Add..."));
    EXPECT_EQ(window.m_action->toolTip(), QStringLiteral("Add a new folder"));
    EXPECT_EQ(window.m_action->statusTip(), QStringLiteral("Add a new folder"));

    QFileDialog dialog;
    // The spec only holds the texts; ApplyTo carries them over to a real dialog.
    window.m_dialog->ApplyTo(dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Open database"));
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("qrb"));
    // The Filter value is a list of description and pattern pairs divided by bars. Each pair
    // becomes one Qt filter, and *.* turns into *, since on Unix *.* would hide names without a
    // dot.
    EXPECT_EQ(dialog.nameFilters(),
              QStringList({QStringLiteral("Databases (*.qrb)"), QStringLiteral("All files (*)")}));
}

TEST_F(TranslateFormTest, SwitchingLanguageAtRunTimeKeepsUnlistedTexts)
{
    WriteLanguage("QuorbisEng.lng", "[DialogMain]\nSelf.Caption=Main\nlblTitle.Caption=Title\n");
    // The Russian file leaves out lblTitle on purpose: the label must still show "Title" from the
    // English pass and not turn blank.
    WriteLanguage("QuorbisRus.lng", "[DialogMain]\nSelf.Caption=Главное окно\n");
    TestWindow window;
    TLanguager::Instance().SelectLanguage(TLanguager::English);
    TranslateForm(window);
    TLanguager::Instance().SelectLanguage(TLanguager::Russian);
    TranslateForm(window);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Главное окно"));
    EXPECT_EQ(window.m_title->text(), QStringLiteral("Title"));
}

TEST_F(TranslateFormTest, ShippedFilesTranslateTheMainWindowActions)
{
    // Undoes the redirection made in SetUp, so that the program's own language files are read and
    // not the empty test folder.
    qputenv("QUORBIS_DATA", m_savedData);
    const struct {
        int language;
        const char *caption;
    } cases[] = {{TLanguager::English, "Add..."}, {TLanguager::Russian, "Добавить..."}};
    for (const auto &c : cases) {
        TLanguager::Instance().SelectLanguage(c.language);
        // A new window for each language, so that no text left from the previous pass can satisfy
        // the checks.
        TestWindow window;
        TranslateForm(window);
        EXPECT_EQ(window.m_action->text(), QString::fromUtf8(c.caption));
        EXPECT_FALSE(window.m_action->toolTip().isEmpty());
        EXPECT_EQ(window.m_dialog->DefaultExt(), QStringLiteral("qrb"));
        EXPECT_EQ(window.m_dialog->NameFilters().size(), 2);
    }
}

} // namespace
