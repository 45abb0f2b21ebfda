/*
 * Runs a wizard that writes a folder's entries to an HTML, XML or text file. Next leads from the
 * type page to the output page of that type, and from there it either writes the caller's table at
 * once or first asks the catalogue for rows, an HTML heading or both. Write then builds the lines,
 * saves them and shows the done or the error page. ShowPage derives the button states from the
 * page and from m_writing, so a change of either has to go through it. One index, 0 to 2, stands
 * for the type in the radio buttons, output pages and names.
 */
#include "output/gui/DialogReport.h"

#include "catalogue/CatalogueOwner.h"
#include "output/BranchReport.h"
#include "output/EntryCells.h"
#include "shell/Languager.h"
#include "shell/gui/FileDialogSpec.h"
#include "shell/gui/LanguagerForms.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace quorbis {

namespace {

// Indexed by report type, in the order of m_types, m_outputs and the pages PageHtml to PageText.
// The entries become part of object names, for example "edtOutput" with index 1 gives
// "edtOutputXML".
const char *const kSuffixes[] = {"HTML", "XML", "Text"};

QLabel *Heading(const char *name, const char *text, QWidget *parent)
{
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QLabel *Description(const QString &name, const char *text, QWidget *parent)
{
    auto *label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setIndent(20);
    return label;
}

QString Suffixed(const char *stem, int index)
{
    return QString::fromLatin1(stem) + QString::fromLatin1(kSuffixes[index]);
}

} // namespace

TDialogReport::TDialogReport(CatalogueOwner &catalogue, std::int32_t folderId, ReportTable table, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint),
      m_catalogue(catalogue), m_folderId(folderId), m_table(std::move(table)),
      m_back(QStringLiteral("< &Back")), m_next(QStringLiteral("&Next >")), m_ok(QStringLiteral("OK")),
      m_cancel(QStringLiteral("Cancel"))
{
    setObjectName(QStringLiteral("DialogReport"));
    setWindowTitle(QStringLiteral("Produce report"));
    // The order of these calls must match enum Page, because ShowPage passes the enum value
    // straight to the stack as its index.
    m_pages.addWidget(MakeTypePage());
    m_pages.addWidget(MakeOutputPage(0, "HTML report", true));
    m_pages.addWidget(MakeOutputPage(1, "XML report", false));
    m_pages.addWidget(MakeOutputPage(2, "Text report", false));
    m_pages.addWidget(MakeMessagePage("pnlDone", "lblDone"));
    m_pages.addWidget(MakeMessagePage("pnlError", "lblError"));

    m_back.setObjectName(QStringLiteral("btnBack"));
    m_next.setObjectName(QStringLiteral("btnNext"));
    m_ok.setObjectName(QStringLiteral("btnOK"));
    m_cancel.setObjectName(QStringLiteral("btnCancel"));
    m_next.setDefault(true);
    // Back is enabled only on the three output pages, and the type page precedes each of them, so
    // no page history is needed.
    connect(&m_back, &QPushButton::clicked, this, [this] { ShowPage(PageType); });
    connect(&m_next, &QPushButton::clicked, this, [this] { Next(); });
    connect(&m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *button : {&m_back, &m_next, &m_ok, &m_cancel})
        buttons->addWidget(button);
    auto *layout = new QVBoxLayout(this);
    // The layouts make the dialog the parent of the stack and the buttons, although they are
    // members. They are destroyed before the QDialog base deletes its remaining children, and a
    // destroyed widget leaves its parent, so none is deleted twice.
    layout->addWidget(&m_pages, 1);
    layout->addLayout(buttons);
    resize(480, 360); // room for the two-line descriptions above the three scope boxes

    // Comes after all pages and buttons have been created and named, so that the whole form is
    // there to translate. ShowPage then sets the first button states.
    TranslateForm(*this);
    ShowPage(PageType);
}

QWidget *TDialogReport::MakeTypePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(Heading("pnlType", "Report type", page));
    const char *const captions[] = {"HTML report", "XML report", "Text report"};
    const char *const texts[] = {
        "This report produces and opens the HTML result page. You can publish or print it.",
        "This report produces well-formed data structure in XML format. You can import this information in "
        "another program.",
        "This report produces a result file in a standard plain text format."};
    for (int i = 0; i < 3; ++i) {
        m_types[i] = new QRadioButton(QString::fromLatin1(captions[i]), page);
        m_types[i]->setObjectName(Suffixed("rbReport", i));
        layout->addWidget(m_types[i]);
        layout->addWidget(Description(Suffixed("lblReport", i), texts[i], page));
    }
    // Radio buttons with the same parent exclude each other, so with one checked from the start
    // Next finds exactly one type.
    m_types[0]->setChecked(true);
    layout->addSpacing(8);
    m_subfolders.setText(QStringLiteral("Include &subfolders (every entry below the folder, with its path)"));
    m_subfolders.setObjectName(QStringLiteral("chkIncludeSubfolders"));
    m_exact.setText(QStringLiteral("E&xact values in XML and text (sizes in bytes, ISO dates)"));
    m_exact.setObjectName(QStringLiteral("chkExactValues"));
    m_health.setText(QStringLiteral("&Verification results of the volumes (last check and problems)"));
    m_health.setObjectName(QStringLiteral("chkVerification"));
    // These three check boxes are members that become children of a page inside m_pages. They must
    // stay declared after m_pages in the class: members are destroyed in reverse order, so the
    // boxes detach themselves before the stack deletes its pages.
    layout->addWidget(&m_subfolders);
    layout->addWidget(&m_exact);
    layout->addWidget(&m_health);
    layout->addStretch();
    return page;
}

QWidget *TDialogReport::MakeOutputPage(int index, const char *caption, bool openByDefault)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *heading = new QLabel(QString::fromLatin1(caption), page);
    heading->setObjectName(Suffixed("pnl", index));
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);

    // Each type keeps its own file name and open choice, so going back and picking another type
    // loses nothing typed before.
    OutputPage &output = m_outputs[static_cast<std::size_t>(index)];
    auto *label = new QLabel(QStringLiteral("Output file"), page);
    label->setObjectName(Suffixed("lblOutput", index));
    output.file = new QLineEdit(page);
    output.file->setObjectName(Suffixed("edtOutput", index));
    label->setBuddy(output.file);
    auto *browse = new QToolButton(page);
    browse->setObjectName(Suffixed("btnBrowse", index));
    browse->setText(QStringLiteral("..."));
    connect(browse, &QToolButton::clicked, this, [this, index] { Browse(index); });
    auto *row = new QHBoxLayout;
    row->addWidget(output.file, 1);
    row->addWidget(browse);
    output.open = new QCheckBox(QStringLiteral("Open this file after report is done"), page);
    output.open->setObjectName(Suffixed("dxchckOpen", index));
    output.open->setChecked(openByDefault);

    // Each filter is a run of caption and pattern pairs separated by bars; the patterns within a
    // pair are separated by semicolons.
    static const char *const filters[] = {"Reports (*.html, *.htm)|*.html;*.htm|All files (*.*)|*.*",
                                          "Reports (*.xml)|*.xml|All files (*.*)|*.*",
                                          "Reports (*.txt)|*.txt|All files (*.*)|*.*"};
    static const char *const extensions[] = {"htm", "xml", "txt"};
    output.dialog = new FileDialogSpec(Suffixed("dlgReport", index), this);
    output.dialog->SetTitle(QStringLiteral("Save report"));
    output.dialog->SetFilter(QString::fromLatin1(filters[index]));
    output.dialog->SetDefaultExt(QString::fromLatin1(extensions[index]));

    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(output.open);
    layout->addStretch();
    return page;
}

QWidget *TDialogReport::MakeMessagePage(const char *panel, const char *label)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    // The panel name selects both the heading and the text; a name other than "pnlDone" gives the
    // error page.
    const bool done = qstrcmp(panel, "pnlDone") == 0;
    layout->addWidget(Heading(panel, done ? "Done" : "Error", page));
    auto *text = new QLabel(done ? QStringLiteral("A report has been generated and the file has been saved.")
                                 : QStringLiteral("Fail to generate a report and save the file."),
                            page);
    text->setObjectName(QString::fromLatin1(label));
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addStretch();
    return page;
}

// Switches the page and recomputes the buttons. Calling it again with the current page is useful
// too: Next does so after setting m_writing, which disables Back and Next until the answer
// arrives.
void TDialogReport::ShowPage(int page)
{
    m_pages.setCurrentIndex(page);
    const bool output = page >= PageHtml && page <= PageText;
    m_back.setEnabled(output && !m_writing);
    m_next.setEnabled(page <= PageText && !m_writing);
    m_ok.setEnabled(page == PageDone);
    // Cancel is off only on the done page, where OK takes over. On the error page it is the one
    // enabled button, so a failed report ends in rejection.
    m_cancel.setEnabled(page != PageDone);
    (page == PageDone ? m_ok : m_next).setDefault(true);
    // Page numbers run one ahead of the output index: PageXml is 2 and its controls are
    // m_outputs[1].
    if (output)
        m_outputs[static_cast<std::size_t>(page - PageHtml)].file->setFocus();
}

void TDialogReport::Browse(int index)
{
    OutputPage &output = m_outputs[static_cast<std::size_t>(index)];
    QFileDialog dialog(this);
    output.dialog->ApplyTo(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog starts from the name in the field, and the field changes only on acceptance.
    // Write takes the name from the field, so a typed path works without browsing.
    dialog.selectFile(output.file->text());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        output.file->setText(dialog.selectedFiles().constFirst());
}

void TDialogReport::Next()
{
    const int page = CurrentPage();
    // The page was read before the loop, so showing the output page here does not fall through
    // into writing; that takes another press of Next.
    if (page == PageType) {
        for (int i = 0; i < 3; ++i) {
            if (m_types[static_cast<std::size_t>(i)]->isChecked())
                ShowPage(PageHtml + i);
        }
        return;
    }
    const int index = page - PageHtml;
    OutputPage &output = m_outputs[static_cast<std::size_t>(index)];
    if (output.file->text().trimmed().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Talvern Quorbis"),
                             TLanguager::Instance().GetText(QStringLiteral("msgErrFileMissed")));
        output.file->setFocus();
        return;
    }
    // An HTML page is for people: it keeps the window's sizes and dates.
    const ReportScope scope{m_subfolders.isChecked(), m_exact.isChecked() && index != 0, m_health.isChecked()};
    // With only exact values ticked, XML and text read their rows from the catalogue, while for
    // HTML the flag is dropped and the rows stay the caller's.
    const bool fromCatalogue = scope.subfolders || scope.exactValues || scope.health;
    // XML and text take no heading, so with the caller's rows they need nothing from the
    // catalogue. HTML goes on in any case, for the folder's path.
    if (index != 0 && !fromCatalogue) {
        Write(index, {}, m_table);
        return;
    }
    struct ReportRead {
        QString heading;
        ReportTable table;
    };
    // Set before the request and shown at once, so that a second press of Next cannot start
    // another read.
    m_writing = true;
    ShowPage(page);
    const std::int32_t folderId = m_folderId;
    QStringList captions = m_table.captions;
    // The caller's captions are kept only if there is one for each column of FilesListColumns.
    // With any other count they could not be matched to the columns by position, so the list is
    // rebuilt from the default captions.
    if (captions.size() != static_cast<qsizetype>(FilesListColumns().size())) {
        captions.clear();
        for (const EntryColumn column : FilesListColumns())
            captions << EntryColumnCaption(column);
    }
    // The first function works on the database with captured copies and touches no member of the
    // dialog; its results travel back in ReportRead. The second one uses the dialog's state and
    // controls.
    m_catalogue.Request<ReportRead>(
        CatalogueOwner::Wait::Cursor, this,
        [folderId, scope, captions, fromCatalogue, html = index == 0](TQORBDatabase &database) {
            ReportRead read;
            if (html)
                read.heading = database.GetEntryPath(folderId, 0);
            if (fromCatalogue)
                read.table = ReadReportTable(database, folderId, scope, captions);
            return read;
        },
        [this, index, fromCatalogue](CatalogueOwner::Answer<ReportRead> read) {
            m_writing = false;
            // A failed read is an error only when the rows depended on it. A plain HTML report
            // still has m_table and is written with an empty heading.
            if (fromCatalogue && !read.IsDone()) {
                ShowPage(PageError); // the catalogue went: no rows to write
                return;
            }
            // Without the path the heading is only shorter.
            Write(index, read.result.heading, fromCatalogue ? read.result.table : m_table);
        });
}

// The last step of both paths out of Next. The heading is used for HTML alone, which is why the
// direct path passes an empty one.
void TDialogReport::Write(int index, const QString &heading, const ReportTable &table)
{
    const OutputPage &output = m_outputs[static_cast<std::size_t>(index)];
    const QString fileName = output.file->text();
    QStringList lines;
    if (index == 0)
        lines = HtmlReportLines(TLanguager::Instance().GetText(QStringLiteral("msgReportTitle")), heading, table);
    else
        lines = index == 1 ? XmlReportLines(table) : TextReportLines(table);
    // Only a saved file leads to the done page and is opened, if its box is ticked, in the
    // desktop's default application.
    if (!SaveReport(fileName, lines)) {
        ShowPage(PageError);
        return;
    }
    ShowPage(PageDone);
    if (output.open->isChecked())
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

bool TDialogReport::Execute(CatalogueOwner &catalogue, std::int32_t folderId, ReportTable table, QWidget *parent)
{
    TDialogReport dialog(catalogue, folderId, std::move(table), parent);
    // Acceptance comes only from OK, which is enabled on the done page alone, so true implies that
    // the report was saved.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace quorbis
