/*
 * Runs the cover editor, which previews a cover as an A4 sheet and prints it or saves it as PDF.
 * Fonts, colours and pictures go into m_settings as soon as they are chosen, while titles, sizes
 * and content kinds stay in their controls until Settings joins both. Preview, printer and PDF all
 * draw that result through DrawCover and differ only in resolution and area. Execute fills the
 * editor from a folder, shows it and stores the settings at the end.
 */
#include "output/gui/DialogCover.h"

#include "output/CoverSettingsStore.h"
#include "output/gui/CoverFontDialog.h"
#include "shell/ErrorReport.h"
#include "shell/Languager.h"
#include "shell/gui/CommandFailure.h"
#include "shell/gui/FileDialogSpec.h"
#include "shell/gui/FormHelpers.h"
#include "shell/gui/LanguagerForms.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QShowEvent>
#include <QVBoxLayout>

namespace quorbis {

namespace {

// kTagExecute goes with the guard around the editor's whole run, kTagCommand with the commands
// started from its buttons. Those share one tag, so it does not tell them apart.
const char kTagExecute[] = "{0D6E3B58-91A2-4C7F-B3E4-5A82F1C609D7}";
const char kTagCommand[] = "{C41F7A92-6E05-4B38-8D1C-F29A3E5B7064}";

QString Latin(const char *text)
{
    return QString::fromLatin1(text);
}

QLabel *Label(const QString &name, const char *caption, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(Latin(caption), parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

void SetupSize(QSpinBox &spin, const QString &name, int minimum, int maximum)
{
    spin.setObjectName(name);
    spin.setRange(minimum, maximum);
    spin.setAccelerated(true);
}

// The index is cast straight to CoverContent, so the box's items must stand in the order of the
// enum's values. A box with nothing selected has index -1 and counts as the first kind.
CoverContent ContentOf(const QComboBox &box)
{
    return static_cast<CoverContent>(std::max(0, box.currentIndex()));
}

} // namespace

TDialogCover::TDialogCover(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint),
      m_settings(DefaultCoverSettings(QString()))
{
    setObjectName(QStringLiteral("DialogCover"));
    setWindowTitle(QStringLiteral("Cover editor"));
    // m_settings already holds the defaults from the initialiser list; the stored settings are
    // read over them.
    ReadCoverSettings(m_settings);

    m_imageDialog = new FileDialogSpec(QStringLiteral("dlgImageOpen"), this);
    m_imageDialog->SetTitle(QStringLiteral("Load image"));
    m_imageDialog->SetFilter(QStringLiteral(
        "Image files (*.bmp, *.dib, *.rle, *.jpg, *.jpeg, *.jpe, *.jfif, *.gif, *.tiff, *.tif, "
        "*.png)|*.bmp;*.dib;*.rle;*.jpg;*.jpeg;*.jpe;*.jfif;*.gif;*.tiff;*.tif;*.png|All files (*.*)|*.*"));
    m_pdfDialog = new FileDialogSpec(QStringLiteral("dlgPdfSave"), this);
    m_pdfDialog->SetTitle(QStringLiteral("Save as PDF"));
    m_pdfDialog->SetFilter(QStringLiteral("PDF files (*.pdf)|*.pdf|All files (*.*)|*.*"));
    m_pdfDialog->SetDefaultExt(QStringLiteral("pdf"));

    m_pages.setObjectName(QStringLiteral("pcCover"));
    m_pages.addTab(MakeGeneralPage(), QStringLiteral("General"));
    m_pages.addTab(MakePartPage(m_front, "Front", 100, 140, 100, 140), QStringLiteral("Front"));
    m_pages.addTab(MakePartPage(m_back, "Back", 100, 180, 90, 130), QStringLiteral("Back"));
    m_pages.addTab(MakeSidePage(), QStringLiteral("Side"));
    // One name per tab, in the order the tabs were added. The loop below runs to the tab count, so
    // a further tab needs a name here too.
    const char *const tabNames[] = {"tsGeneral", "tsFront", "tsBack", "tsSide"};
    for (int i = 0; i < m_pages.count(); ++i)
        m_pages.widget(i)->setObjectName(Latin(tabNames[i]));

    m_previewLabel.setObjectName(QStringLiteral("lblPreview"));
    m_previewLabel.setText(QStringLiteral("Preview"));
    auto *previewColumn = new QVBoxLayout;
    previewColumn->addWidget(&m_previewLabel);
    previewColumn->addWidget(&m_preview, 1);

    SetupButton(m_printButton, QStringLiteral("btnPrint"), "Print...");
    SetupButton(m_pdfButton, QStringLiteral("btnPdf"), "Save as PDF...");
    SetupButton(m_cancelButton, QStringLiteral("btnCancel"), "Cancel");
    m_printButton.setDefault(true);
    connect(&m_printButton, &QPushButton::clicked, this, [this] { Print(); });
    connect(&m_pdfButton, &QPushButton::clicked, this, [this] { SavePdf(); });
    connect(&m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *button : {&m_printButton, &m_pdfButton, &m_cancelButton})
        buttons->addWidget(button);

    auto *body = new QHBoxLayout;
    body->addWidget(&m_pages);
    body->addLayout(previewColumn, 1); // a larger dialog shows a larger preview
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    TranslateForm(*this);
    const QStringList kinds = TLanguager::Instance().GetLines(QStringLiteral("lstCoverContent"));
    // The boxes need their items before ShowSettings runs, since setCurrentIndex can select
    // nothing in an empty box. A kind without a line in the language texts shows its number
    // instead, so that there are always three items and the index keeps its meaning.
    for (QComboBox *box : {&m_front.content, &m_back.content}) {
        for (int i = 0; i < 3; ++i)
            box->addItem(i < kinds.size() ? kinds[i] : QString::number(i));
    }
    ShowSettings();

    m_refresh.setObjectName(QStringLiteral("tmrRefreshPreview"));
    // Only the interval is set here; the timer starts in showEvent, so an editor that is never
    // shown draws no preview.
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, [this] { RefreshPreview(); });
}

QWidget *TDialogCover::MakeGeneralPage()
{
    // Made without a parent: addTab in the constructor hands the page to m_pages. The same goes
    // for the other two page makers.
    auto *page = new QWidget;
    m_folderEdit.setObjectName(QStringLiteral("dxedtFolder"));
    m_folderEdit.setReadOnly(true);
    m_commentEdit.setObjectName(QStringLiteral("dxmemComment"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(Label(QStringLiteral("lblFolder"), "Folder", &m_folderEdit, page));
    layout->addWidget(&m_folderEdit);
    layout->addWidget(Label(QStringLiteral("lblComment"), "Comment", &m_commentEdit, page));
    layout->addWidget(&m_commentEdit, 1);
    return page;
}

// Serves both the front and the back. The address of controls tells which of the two it is, and
// stem goes into the object names: "Front" with "Title" gives lblFrontTitle and dxedtFrontTitle.
// The four limits are the ranges of the size boxes in millimetres.
QWidget *TDialogCover::MakePartPage(PartControls &controls, const char *stem, int widthMin, int widthMax,
                                    int heightMin, int heightMax)
{
    const bool front = &controls == &m_front;
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    int row = 0;
    const QString name = Latin(stem);
    // Puts a label in column 0 and the field in column 1. A field without an extra widget also
    // takes column 2, so the right edges line up. The row counter is captured by reference and
    // moves on with each call.
    const auto addRow = [&](const char *suffix, const char *caption, QWidget &field, QWidget *extra = nullptr) {
        grid->addWidget(Label(QStringLiteral("lbl") + name + Latin(suffix), caption, &field, page), row, 0);
        grid->addWidget(&field, row, 1, 1, extra ? 1 : 2);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    controls.title.setObjectName(QStringLiteral("dxedt%1Title").arg(name));
    SetupButton(controls.titleFont, QStringLiteral("btn%1TitleFont").arg(name), "Font...");
    addRow("Title", "Title", controls.title, &controls.titleFont);
    SetupSize(controls.width, QStringLiteral("dxedt%1Width").arg(name), widthMin, widthMax);
    addRow("Width", "Width, mm", controls.width);
    SetupSize(controls.height, QStringLiteral("dxedt%1Height").arg(name), heightMin, heightMax);
    addRow("Height", "Height, mm", controls.height);

    controls.image.setObjectName(QStringLiteral("dxedt%1Image").arg(name));
    controls.image.setReadOnly(true);
    SetupButton(controls.imageLoad, QStringLiteral("btn%1ImageLoad").arg(name), "...");
    SetupButton(controls.imageClear, QStringLiteral("btn%1ImageClear").arg(name), "X");
    controls.imageLoad.setToolTip(QStringLiteral("Load image"));
    controls.imageClear.setToolTip(QStringLiteral("No image"));
    auto *imageButtons = new QWidget(page);
    auto *imageRow = new QHBoxLayout(imageButtons);
    imageRow->setContentsMargins(0, 0, 0, 0);
    imageRow->addWidget(&controls.imageLoad);
    imageRow->addWidget(&controls.imageClear);
    addRow("Image", "Picture", controls.image, imageButtons);

    SetupButton(controls.color, QStringLiteral("btn%1Color").arg(name), "Color...");
    // This button has no label, so it is placed without addRow and must advance the row itself.
    grid->addWidget(&controls.color, row++, 1, Qt::AlignLeft);
    controls.content.setObjectName(QStringLiteral("dxedt%1Content").arg(name));
    SetupButton(controls.contentFont, QStringLiteral("btn%1ContentFont").arg(name), "Font...");
    addRow("Content", "Content", controls.content, &controls.contentFont);
    grid->setColumnStretch(1, 1);
    // At this point row is the first unused one; giving it the stretch keeps the rows above
    // together at the top.
    grid->setRowStretch(row, 1);

    // A reference into m_settings, not a copy: the connections below keep it and write the chosen
    // font and colour straight into the dialog's settings. It stays valid because m_settings lives
    // as long as the dialog.
    CoverPart &part = front ? m_settings.front : m_settings.back;
    connect(&controls.titleFont, &QPushButton::clicked, this, [this, &part] { ChooseFont(part.titleFont); });
    connect(&controls.contentFont, &QPushButton::clicked, this, [this, &part] { ChooseFont(part.contentFont); });
    const char *colorDialog = front ? "dlgFrontColor" : "dlgBackColor";
    connect(&controls.color, &QPushButton::clicked, this,
            [this, &part, &controls, colorDialog] { ChooseColor(part.color, controls.color, colorDialog); });
    connect(&controls.imageLoad, &QToolButton::clicked, this, [this, front] { LoadPicture(front); });
    connect(&controls.imageClear, &QToolButton::clicked, this, [this, front] { SetPicture(front, QString()); });
    return page;
}

QWidget *TDialogCover::MakeSidePage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    m_sideTitle.setObjectName(QStringLiteral("dxedtSideTitle"));
    SetupButton(m_sideTitleFont, QStringLiteral("btnSideTitleFont"), "Font...");
    grid->addWidget(Label(QStringLiteral("lblSideTitle"), "Title", &m_sideTitle, page), 0, 0);
    grid->addWidget(&m_sideTitle, 0, 1);
    grid->addWidget(&m_sideTitleFont, 0, 2);
    // The value the user sees as Height is held in m_sideWidth and read into sideWidth, within 3
    // to 12 mm.
    SetupSize(m_sideWidth, QStringLiteral("dxedtSideHeight"), 3, 12);
    grid->addWidget(Label(QStringLiteral("lblSideHeight"), "Height, mm", &m_sideWidth, page), 1, 0);
    grid->addWidget(&m_sideWidth, 1, 1, 1, 2);
    SetupButton(m_sideColor, QStringLiteral("btnSideColor"), "Color...");
    grid->addWidget(&m_sideColor, 2, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    connect(&m_sideTitleFont, &QPushButton::clicked, this, [this] { ChooseFont(m_settings.sideFont); });
    connect(&m_sideColor, &QPushButton::clicked, this,
            [this] { ChooseColor(m_settings.sideColor, m_sideColor, "dlgSideColor"); });
    return page;
}

// Titles are not set here, as ShowFolder takes them from the folder. A spin box clamps what it is
// given: a front width of 150 shows as 140, and Settings then reads back 140.
void TDialogCover::ShowSettings()
{
    const auto showPart = [](PartControls &controls, const CoverPart &part) {
        controls.width.setValue(part.width);
        controls.height.setValue(part.height);
        controls.image.setText(part.picturePath);
        controls.content.setCurrentIndex(static_cast<int>(part.content));
        controls.color.setIcon(ColorSwatch(part.color));
    };
    showPart(m_front, m_settings.front);
    showPart(m_back, m_settings.back);
    m_sideWidth.setValue(m_settings.sideWidth);
    m_sideColor.setIcon(ColorSwatch(m_settings.sideColor));
}

void TDialogCover::Execute(CatalogueOwner &catalogue, std::int32_t folderId, QWidget *parent)
{
    Guarded(kTagExecute, [&] {
        TDialogCover editor(parent);
        if (editor.PrepareCover(catalogue, folderId))
            editor.exec();
        // The result of exec is not looked at, so the settings are stored whichever way the dialog
        // was closed, Cancel included.
        editor.SaveSettings();
    });
}

bool TDialogCover::PrepareCover(CatalogueOwner &catalogue, std::int32_t folderId)
{
    CoverFolder folder;
    // The editor is not on screen yet, so the progress dialog gets the editor's parent as its own.
    // On false nothing has been filled in, and Execute skips showing the editor.
    if (!DialogCoverProgress::ComposeRootFolder(catalogue, folderId, folder, parentWidget()))
        return false;
    ShowFolder(folder);
    return true;
}

void TDialogCover::ShowFolder(const CoverFolder &folder)
{
    m_folderEdit.setText(folder.path);
    // Setting the text leaves the cursor at its end; moving it back shows a long path from its
    // beginning.
    m_folderEdit.setCursorPosition(0);
    m_commentEdit.setPlainText(folder.comment);
    // The folder's name is only the first proposal for all three titles; each can then be edited
    // on its own.
    for (QLineEdit *title : {&m_front.title, &m_back.title, &m_sideTitle})
        title->setText(folder.name);
    m_listing = folder.listing;
}

// Starts from a copy of m_settings, which brings the fonts, colours and pictures, and overwrites
// what the controls hold. m_settings itself is not updated, so its titles and sizes may lag behind
// the screen; code that draws or stores should call this instead of reading the member.
CoverSettings TDialogCover::Settings() const
{
    CoverSettings settings = m_settings;
    const auto readPart = [](const PartControls &controls, CoverPart &part) {
        part.title = controls.title.text();
        part.width = controls.width.value();
        part.height = controls.height.value();
        part.content = ContentOf(controls.content);
    };
    readPart(m_front, settings.front);
    readPart(m_back, settings.back);
    settings.sideTitle = m_sideTitle.text();
    settings.sideWidth = m_sideWidth.value();
    return settings;
}

void TDialogCover::SaveSettings() const
{
    WriteCoverSettings(Settings());
}

// Draws the whole A4 sheet, 210 x 297 mm, into an image at the given resolution. The two axes are
// scaled separately, as a device may have different resolutions across and down.
QImage TDialogCover::RenderSheet(double dpiX, double dpiY) const
{
    const double x = PixelsPerMM(dpiX);
    const double y = PixelsPerMM(dpiY);
    QImage sheet(MMToPixels(210, x), MMToPixels(297, y), QImage::Format_RGB32);
    // Point sizes of the fonts turn into this sheet's pixels.
    sheet.setDotsPerMeterX(qRound(dpiX / 0.0254));
    // QImage counts in dots per metre: 96 dpi is 96 / 0.0254 = 3779.5, rounded to 3780. Without
    // this, text would be sized for the image's default resolution and not match the millimetres
    // around it.
    sheet.setDotsPerMeterY(qRound(dpiY / 0.0254));
    QPainter painter(&sheet);
    DrawCover(painter, sheet.rect(), x, y, Settings(), m_listing, Comment());
    return sheet;
}

// Draws everything anew from the current settings on each timer tick. The controls therefore need
// no change signals, and an edit appears at the next tick.
void TDialogCover::RefreshPreview()
{
    m_preview.SetSheet(RenderSheet(logicalDpiX(), logicalDpiY()));
}

bool TDialogCover::PrintOn(QPrinter &printer) const
{
    QPainter painter;
    // Fails when the printer cannot start the job, for instance when the output file cannot be
    // written; the callers then show the message.
    if (!painter.begin(&printer))
        return false;
    // The painter's origin is the printable area's corner: the margins start there.
    const QRect printable = printer.pageLayout().paintRectPixels(printer.resolution());
    DrawCover(painter, QRect(0, 0, printable.width(), printable.height()), PixelsPerMM(printer.logicalDpiX()),
              PixelsPerMM(printer.logicalDpiY()), Settings(), m_listing, Comment());
    // Ends the job here and not in the destructor, so that a failure at the end still reaches the
    // caller.
    return painter.end();
}

bool TDialogCover::SaveAsPdf(const QString &fileName) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    // With no margins the printable area is the full A4 page, so PrintOn draws the PDF from the
    // sheet's very corner.
    printer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer.setDocName(windowTitle());
    return PrintOn(printer);
}

// Changes the path, the decoded picture and the shown text together, so that they always name the
// same image. The clear button comes here with an empty path.
void TDialogCover::SetPicture(bool front, const QString &path)
{
    CoverPart &part = front ? m_settings.front : m_settings.back;
    part.picturePath = path;
    // Decoded once here; one that cannot be decoded is simply left out of the sheet.
    part.picture = LoadCoverPicture(path);
    (front ? m_front : m_back).image.setText(path);
}

void TDialogCover::LoadPicture(bool front)
{
    RunCommand(kTagCommand, [&] {
        QFileDialog dialog(this);
        m_imageDialog->ApplyTo(dialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        const QString current = (front ? m_front : m_back).image.text();
        // Starts in the current picture's folder, if there is one.
        if (!current.isEmpty())
            dialog.setDirectory(QFileInfo(current).absolutePath());
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            SetPicture(front, dialog.selectedFiles().first());
    });
}

// font is one of the fonts inside m_settings. It changes only on OK, and the next preview tick
// picks it up.
void TDialogCover::ChooseFont(CoverFont &font)
{
    RunCommand(kTagCommand, [&] { CoverFontDialog::Choose(font, this); });
}

void TDialogCover::ChooseColor(QColor &color, QPushButton &button, const char *dialogName)
{
    RunCommand(kTagCommand, [&] {
        QColorDialog dialog(color, this);
        dialog.setObjectName(Latin(dialogName));
        // On Cancel both the colour and the swatch stay as they were.
        if (dialog.exec() != QDialog::Accepted)
            return;
        color = dialog.currentColor();
        button.setIcon(ColorSwatch(color));
    });
}

void TDialogCover::Print()
{
    RunCommand(kTagCommand, [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setDocName(windowTitle());
        QPrintDialog dialog(&printer, this);
        // PrintOn reads the page layout only now, so paper and margins changed in the print dialog
        // are respected. A cancelled dialog ends the condition early and shows no message.
        if (dialog.exec() == QDialog::Accepted && !PrintOn(printer))
            QMessageBox::warning(this, ProgramTitle(), Text("msgOperationFail"));
    });
}

void TDialogCover::SavePdf()
{
    RunCommand(kTagCommand, [&] {
        QFileDialog dialog(this);
        m_pdfDialog->ApplyTo(dialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDirectory(QDir::homePath());
        const QString title = m_front.title.text().trimmed();
        // A front title of " Jazz " proposes Jazz.pdf; an empty or blank one proposes cover.pdf.
        dialog.selectFile((title.isEmpty() ? QStringLiteral("cover") : title) + QStringLiteral(".pdf"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
            && !SaveAsPdf(dialog.selectedFiles().first()))
            QMessageBox::warning(this, ProgramTitle(), Text("msgOperationFail"));
    });
}

void TDialogCover::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Draws at once, as the timer's first tick comes only after a full interval and the preview
    // would stay blank until then.
    RefreshPreview();
    m_refresh.start();
}

} // namespace quorbis
