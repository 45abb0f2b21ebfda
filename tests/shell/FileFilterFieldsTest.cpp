// The file filter both wizards show: its controls answer to the names the
// wizards' language sections use, in both languages, and its bounds and dates
// behave as the wizards store them.

#include "shell/Languager.h"
#include "shell/gui/FileFilterFields.h"
#include "shell/gui/LanguagerForms.h"

#include <QDialog>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace quorbis;

namespace {

// Each group lists the choice box, then the lower and the upper bound. The controls carry these
// strings as object names, which findChild matches exactly, case included.
const FileFilterFields::Names kScannerNames{{"dxcmbDate", "dxdtDateFrom", "dxdtDateUpto"},
                                            {"dxcmbSize", "dxspnSizeFrom", "dxspnSizeUpto"}};
const FileFilterFields::Names kSearchNames{{"dxedtDate", "dxedtDateFrom", "dxedtDateUpto"},
                                           {"dxedtSize", "dxedtSizeFrom", "dxedtSizeUpto"}};

// The filter inside a window named after the wizard, as the wizard holds it.
struct Form {
    Form(const char *formName, const FileFilterFields::Names &names) : fields(names)
    {
        window.setObjectName(QString::fromLatin1(formName));
        auto *layout = new QVBoxLayout(&window); // owned by the window
        // This makes window the parent of fields. A QObject deletes its remaining children, and
        // fields isn't on the heap, so it has to be gone before window is. Members are destroyed
        // in reverse order, so window must stay declared first.
        layout->addWidget(&fields);
    }
    QDialog window;
    FileFilterFields fields; // destroyed first: it leaves the window's layout
};

class FileFilterFieldsTest : public ::testing::Test {
protected:
    // The selected language is shared by the whole process, and the first test ends on Russian, so
    // it is put back for the tests that follow.
    void TearDown() override { TLanguager::Instance().SelectLanguage(TLanguager::English); }
};

TEST_F(FileFilterFieldsTest, EveryLanguageLineOfBothWizardsReachesItsControl)
{
    const struct {
        const char *form;
        FileFilterFields::Names names;
    } wizards[] = {{"DialogScanner", kScannerNames}, {"DialogSearch", kSearchNames}};
    // Controls whose names are the same in both wizards. All nine must turn up in each wizard's
    // section.
    const QStringList labels{QStringLiteral("lblInclude"),  QStringLiteral("lblExclude"),
                             QStringLiteral("lblDate"),     QStringLiteral("lblDateFrom"),
                             QStringLiteral("lblDateUpto"), QStringLiteral("lblSize"),
                             QStringLiteral("lblSizeFrom"), QStringLiteral("lblSizeUpto"),
                             QStringLiteral("dxchckSubfolders")};
    for (const int language : {TLanguager::English, TLanguager::Russian}) {
        // Selected before the form is built, so that FillChoices and TranslateForm both run under
        // this language.
        TLanguager::Instance().SelectLanguage(language);
        for (const auto &wizard : wizards) {
            SCOPED_TRACE(std::string(wizard.form) + " in language " + std::to_string(language));
            Form form(wizard.form, wizard.names);
            ASSERT_TRUE(form.fields.FillChoices());
            TranslateForm(form.window);
            QStringList translated;
            for (const FormLine &line : TLanguager::Instance().ReadFormLines(QString::fromLatin1(wizard.form))) {
                // This match ignores case but findChild doesn't, so a line that differs from its
                // control's name only in case gets past here and fails at the null check.
                if (!labels.contains(line.Component, Qt::CaseInsensitive))
                    continue;
                auto *control = form.fields.findChild<QWidget *>(line.Component);
                ASSERT_NE(control, nullptr) << line.Component.toStdString();
                // Reading the text as a Qt property works without a cast to each control's own
                // class.
                EXPECT_EQ(control->property("text").toString(), line.Text) << line.Component.toStdString();
                translated << line.Component;
            }
            // The loop alone would pass for an empty section. The count makes a missing line fail,
            // and the message shows which ones came through.
            EXPECT_EQ(translated.size(), labels.size()) << translated.join(QLatin1Char(' ')).toStdString();
            for (const char *name : {wizard.names.Date.Kind, wizard.names.Date.From, wizard.names.Date.Upto,
                                     wizard.names.Size.Kind, wizard.names.Size.From, wizard.names.Size.Upto})
                EXPECT_NE(form.fields.findChild<QWidget *>(QString::fromLatin1(name)), nullptr) << name;
            EXPECT_EQ(form.fields.findChild<QComboBox *>(QString::fromLatin1(wizard.names.Date.Kind))->count(),
                      FileFilterFields::kDateKinds);
            EXPECT_EQ(form.fields.findChild<QComboBox *>(QString::fromLatin1(wizard.names.Size.Kind))->count(),
                      FileFilterFields::kSizeKinds);
        }
    }
}

TEST_F(FileFilterFieldsTest, BoundsCountOnlyOnceTheirFilterIsChosen)
{
    Form form("DialogSearch", kSearchNames);
    ASSERT_TRUE(form.fields.FillChoices());
    const auto enabled = [&form](const char *name) {
        return form.fields.findChild<QWidget *>(QString::fromLatin1(name))->isEnabled();
    };
    // The steps share one form, so each starts from the state the last one left: the date bounds
    // go off, on, off, on, and the size bounds off, off, on, on. Index 0 is the choice that
    // applies no filter.
    const struct {
        int dateKind;
        int sizeKind;
    } cases[] = {{0, 0}, {2, 0}, {0, 1}, {3, 1}};
    for (const auto &step : cases) {
        SCOPED_TRACE(testing::Message() << "date " << step.dateKind << ", size " << step.sizeKind);
        form.fields.SetDateKind(step.dateKind);
        form.fields.SetSizeKind(step.sizeKind);
        EXPECT_EQ(form.fields.DateKind(), step.dateKind);
        EXPECT_EQ(form.fields.SizeKind(), step.sizeKind);
        for (const char *name : {"dxedtDateFrom", "dxedtDateUpto", "lblDateFrom", "lblDateUpto"})
            EXPECT_EQ(enabled(name), step.dateKind > 0) << name;
        for (const char *name : {"dxedtSizeFrom", "dxedtSizeUpto", "lblSizeFrom", "lblSizeUpto"})
            EXPECT_EQ(enabled(name), step.sizeKind > 0) << name;
    }
    // Choices count from 0, so kDateKinds is the first index past the end. The 3 expected below is
    // left from the last step.
    form.fields.SetDateKind(FileFilterFields::kDateKinds); // not a line: the choice stays
    EXPECT_EQ(form.fields.DateKind(), 3);
}

TEST_F(FileFilterFieldsTest, AnEmptyDateBoxIsANullDate)
{
    Form form("DialogScanner", kScannerNames);
    EXPECT_TRUE(form.fields.DateFrom().isNull());
    EXPECT_TRUE(form.fields.DateUpto().isNull());
    // EmptyDate() is the value that stands for no date: set it and a null date comes back, while
    // the day after it is kept as a real date.
    const struct {
        QDate set;
        QDate read;
    } cases[] = {{QDate(2020, 5, 17), QDate(2020, 5, 17)},
                 {QDate(), QDate()},
                 {FileFilterFields::EmptyDate(), QDate()},
                 {QDate(1800, 1, 1), QDate()},
                 {FileFilterFields::EmptyDate().addDays(1), FileFilterFields::EmptyDate().addDays(1)}};
    // The order matters: the null date comes right after 17 May 2020, so setting it has to clear a
    // filled box.
    for (const auto &step : cases) {
        SCOPED_TRACE(step.set.toString(Qt::ISODate).toStdString());
        form.fields.SetDateFrom(step.set);
        form.fields.SetDateUpto(step.set);
        EXPECT_EQ(form.fields.DateFrom(), step.read);
        EXPECT_EQ(form.fields.DateUpto(), step.read);
    }
}

} // namespace
