/*
 * Builds a modal dialog of fixed size with three tabs, asks the catalogue for one entry and fills
 * the tabs when the answer arrives. Load() sends the request, and Show() takes over the record it
 * brings, fills the fields and enables the pages and OK. accept() collects the edited texts, hands
 * the record to a write request and closes, so the dialog holds no record after that. The property
 * rows live in a model whose order on screen is the order written, and UpdateCommands() keeps the
 * menu actions in step with the focused row.
 */
#include "browser/DialogProperty.h"

#include "browser/EntryIcons.h"
#include "catalogue/CatalogueOwner.h"
#include "catalogue/RenamedEntries.h"
#include "catalogue/UserCommentMarks.h"
#include "entry/PropertyList.h"
#include "catalogue/HealthRecord.h"
#include "shell/ErrorReport.h"
#include "shell/Languager.h"
#include "shell/ShrUtils.h"
#include "shell/gui/CommandFailure.h"
#include "shell/gui/FormHelpers.h"
#include "shell/gui/LanguagerForms.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QTimeZone>
#include <QVBoxLayout>

namespace quorbis {

namespace {

const char kTagExecute[] = "{8E2B7C14-5A39-4D61-B0F7-C93A16E84D25}";
const char kTagShow[] = "{47D1A9E3-0C6B-4F28-95E4-2B8F7D3C61A0}";
const char kTagAccept[] = "{C35F8B20-E7A4-4193-8D6C-5A01F9B2E7D4}";
const char kTagCommand[] = "{1A6E4D92-B83C-4E07-A5F1-7C2D98E036B4}";

const char kHelpTopic[] = "Folders/Properties.html";
constexpr int kClientWidth = 337;
constexpr int kClientHeight = 370;
constexpr int kLogoSize = 32;
constexpr int kNameColumnWidth = 130;

// The long date, ", " and the long time of the user's locale; "" for a date not known.
QString LongDateTimeText(DateTime value)
{
    const QDateTime moment = DateTimeToQDateTime(value);
    // An unset date gives an empty field instead of a lone ", ".
    if (!moment.isValid())
        return {};
    const QLocale locale;
    // Stored times carry no zone, so the zone that some long formats name is left out.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Taking the zone letter out can leave a space behind, as "HH:mm:ss t" becomes "HH:mm:ss ",
    // which is why the format is trimmed before use.
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(moment.date(), QLocale::LongFormat) + QStringLiteral(", ")
           + locale.toString(moment.time(), timeFormat.trimmed());
}

// The width the longest date text of the locale needs in edit: every weekday in
// every month, with two-digit days.
int LongestDateWidth(const QLineEdit &edit)
{
    int widest = 0;
    for (int month = 1; month <= 12; ++month) {
        // Seven days in a row cover the seven weekdays, and 22 to 28 exist in February too, so 12
        // x 7 = 84 texts are measured.
        for (int day = 22; day <= 28; ++day) {
            const DateTime value = QDateTimeToDateTime(QDateTime(QDate(2026, month, day), QTime(23, 59, 59)));
            widest = qMax(widest, edit.fontMetrics().horizontalAdvance(LongDateTimeText(value)));
        }
    }
    return widest;
}

// A line break inside a name or value would split the row into two lines of the text.
QString OneLine(QString text)
{
    // One character replaces one, so the length stays the same: "a\r\nb" becomes "a", two spaces
    // and "b".
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The box is disabled on its own, so it stays that way when Show() enables the pages around it.
void SetupAttribute(QCheckBox &box, const char *name, const char *caption)
{
    box.setObjectName(QString::fromLatin1(name));
    box.setText(QString::fromLatin1(caption));
    box.setEnabled(false); // shows what the catalogue holds; nothing to change
}

void SetupAction(QAction &action, const char *name, const char *caption, const QKeySequence &shortcut)
{
    action.setObjectName(QString::fromLatin1(name));
    action.setText(QString::fromLatin1(caption));
    action.setShortcut(shortcut);
    // The shortcut fires while the focus is in a widget that holds the action, or in a child of
    // it. BuildMenu() adds the actions to the property list, so Ctrl+Delete in the comment field
    // does not delete a property.
    action.setShortcutContext(Qt::WidgetWithChildrenShortcut);
}

// Returns the line it was given, so that the call can stand inside addWidget().
QFrame &SetupDivider(QFrame &line)
{
    line.setFrameShape(QFrame::HLine);
    line.setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// The widgets are members that also get Qt parents through the layouts and tabs. Members are
// destroyed in reverse order of declaration, and a child that goes first takes itself off its
// parent. A container must therefore be declared before the widgets put into it, as m_generalTab
// is before m_caption; the other way round the container would delete a member that is destroyed
// again later.
TDialogProperty::TDialogProperty(std::int32_t entryId, CatalogueOwner &catalogue, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::WindowContextHelpButtonHint),
      m_catalogue(catalogue), m_propertiesMenu(this), m_upAction(this), m_downAction(this), m_addAction(this),
      m_deleteAction(this), m_modifyAction(this)
{
    // TranslateColumns() looks up its texts by this name, so it has to be set before that call and
    // match the name in the language texts.
    setObjectName(QStringLiteral("DialogProperty"));
    setWindowTitle(QStringLiteral("Properties"));
    // The font is set before anything is measured, because the date width and the minimum size
    // below depend on it.
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    setModal(true);

    m_pages.setObjectName(QStringLiteral("pcFileProperty"));
    BuildGeneralTab();
    BuildFileTab();
    BuildPropertiesTab();
    BuildMenu();

    m_okButton.setObjectName(QStringLiteral("btnOK"));
    m_okButton.setText(QStringLiteral("OK"));
    m_okButton.setDefault(true);
    // Nothing can be typed or confirmed until the entry is in the fields.
    m_okButton.setEnabled(false);
    m_pages.setEnabled(false);
    m_cancelButton.setObjectName(QStringLiteral("btnCancel"));
    m_cancelButton.setText(QStringLiteral("Cancel"));
    // accept() is virtual, so this connection to the base class's slot still runs the override
    // that writes the entry back.
    connect(&m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto buttons = std::make_unique<QHBoxLayout>();
    buttons->addStretch(1);
    buttons->addWidget(&m_okButton);
    buttons->addWidget(&m_cancelButton);
    auto layout = std::make_unique<QVBoxLayout>();
    layout->addWidget(&m_pages, 1);
    // addLayout() and setLayout() take ownership of the layout, hence release(); until then the
    // unique_ptr would free it if a step in between threw.
    layout->addLayout(buttons.release());
    setLayout(layout.release());

    // Translation comes after the tabs are built and before the size is worked out, so that longer
    // translated captions count in minimumSizeHint().
    TranslateForm(*this);
    TranslateColumns();
    m_pages.setCurrentIndex(0);
    m_caption.setFocus();

    // The frame is fixed; it grows beyond its design size only where the fonts need it.
    ensurePolished();
    // Long dates are shown whole: the dialog grows for a locale whose dates need it.
    const QMargins margins = m_created.textMargins() + m_created.contentsMargins();
    // Widening one date field is enough: the fields of the File tab share a grid column, and the
    // column takes the width of its widest member.
    m_created.setMinimumWidth(LongestDateWidth(m_created) + margins.left() + margins.right() + 12);
    // expandedTo() takes the larger value for width and height separately: a hint of 420 x 350
    // gives 420 x 370.
    setFixedSize(QSize(kClientWidth, kClientHeight).expandedTo(minimumSizeHint()));

    // Comes last, as the answer is written into widgets that the steps above have set up.
    Load(entryId);
}

// The dialog lives on the stack and is gone when this returns, possibly before the posted write
// has run. That works because the write request owns the record and refers to nothing in the
// dialog. Closing by Cancel, or by reject() when the entry could not be read, gives false.
bool TDialogProperty::Execute(std::int32_t entryId, CatalogueOwner &catalogue, QWidget *parent)
{
    return Guarded(kTagExecute, [&] {
        TDialogProperty dialog(entryId, catalogue, parent);
        return dialog.exec() == QDialog::Accepted;
    });
}

QString TDialogProperty::HelpTopic() const
{
    return QString::fromLatin1(kHelpTopic);
}

void TDialogProperty::BuildGeneralTab()
{
    m_generalTab.setObjectName(QStringLiteral("tsGeneral"));
    m_caption.setObjectName(QStringLiteral("dxedtCaption"));
    m_caption.setValidator(&m_captionLimit);
    SetupLabel(m_captionLabel, "lblCaption", "C&aption", &m_caption);
    m_comment.setObjectName(QStringLiteral("dxmemComment"));
    // Without wrapping, a line on screen is a line of the comment; long ones are reached with the
    // scroll bar.
    m_comment.setLineWrapMode(QPlainTextEdit::NoWrap);
    m_comment.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_comment.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Otherwise Tab would type a tab character and the keyboard could not leave the field that
    // way.
    m_comment.setTabChangesFocus(true);
    SetupLabel(m_commentLabel, "lblComment", "C&omment", &m_comment);

    auto layout = std::make_unique<QVBoxLayout>();
    layout->addWidget(&m_captionLabel);
    layout->addWidget(&m_caption);
    layout->addWidget(&m_commentLabel);
    layout->addWidget(&m_comment, 1);
    m_generalTab.setLayout(layout.release());
    m_pages.addTab(&m_generalTab, QStringLiteral("General"));
}

void TDialogProperty::BuildFileTab()
{
    m_fileTab.setObjectName(QStringLiteral("tsFile"));
    m_logo.setObjectName(QStringLiteral("imgLogo"));
    m_logo.setFixedSize(kLogoSize, kLogoSize);
    m_fileDescription.setObjectName(QStringLiteral("lblFileDescription"));
    // Stays in place when ShowFileTab() finds no type name for the entry.
    m_fileDescription.setText(QStringLiteral("Unknown file format"));
    m_fileDescription.setWordWrap(true);
    SetupAttribute(m_readOnly, "dxchckInfoReadonly", "&Read only");
    SetupAttribute(m_system, "dxchckInfoSystem", "S&ystem");
    SetupAttribute(m_compressed, "dxchckInfoCompressed", "C&ompressed");
    SetupAttribute(m_archive, "dxchckInfoArchive", "Arc&hive");
    SetupAttribute(m_hidden, "dxchckInfoHidden", "Hi&dden");
    SetupAttribute(m_encrypted, "dxchckInfoEncrypted", "&Encrypted");

    auto grid = std::make_unique<QGridLayout>();
    grid->addWidget(&m_logo, 0, 0);
    grid->addWidget(&m_fileDescription, 0, 1);
    // The divider fills row 1 across both columns.
    grid->addWidget(&SetupDivider(m_fileDivider), 1, 0, 1, 2);
    struct ReadOnlyRow {
        QLabel *label;
        const char *labelName;
        const char *caption;
        QLineEdit *edit;
        const char *editName;
    };
    // One table drives the setup, so a further field needs a line here and its two members. The
    // order of the lines is the order on screen.
    const ReadOnlyRow rows[] = {
        {&m_folderLabel, "lblFolder", "&Folder", &m_folder, "dxedtFolder"},
        {&m_originalLabel, "lblOriginal", "Ori&ginal", &m_original, "dxedtOriginal"},
        {&m_sizeLabel, "lblInfoSize", "&Size", &m_size, "dxedtInfoSize"},
        {&m_createdLabel, "lblInfoCreated", "&Created", &m_created, "dxedtInfoCreated"},
        {&m_modifiedLabel, "lblInfoModified", "&Modified", &m_modified, "dxedtInfoModified"},
        {&m_accessedLabel, "lblInfoAccessed", "&Accessed", &m_accessed, "dxedtInfoAccessed"},
        {&m_verifiedLabel, "lblInfoVerified", "&Verified", &m_verified, "dxedtInfoVerified"},
    };
    // Rows 0 and 1 hold the logo and the divider, so the seven fields take rows 2 to 8.
    int row = 2;
    for (const ReadOnlyRow &line : rows) {
        SetupReadOnly(*line.edit, line.editName, TabStop::Yes);
        SetupLabel(*line.label, line.labelName, line.caption, line.edit);
        grid->addWidget(line.label, row, 0);
        grid->addWidget(line.edit, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);

    auto attributes = std::make_unique<QGridLayout>();
    QCheckBox *const order[] = {&m_readOnly, &m_system, &m_compressed, &m_archive, &m_hidden, &m_encrypted};
    // Three boxes to a row: m_hidden has index 4, so it lands in row 4 / 3 = 1, column 4 % 3 = 1.
    for (int i = 0; i < 6; ++i)
        attributes->addWidget(order[i], i / 3, i % 3);

    auto layout = std::make_unique<QVBoxLayout>();
    layout->addLayout(grid.release());
    layout->addSpacing(6);
    layout->addLayout(attributes.release());
    layout->addStretch(1);
    m_fileTab.setLayout(layout.release());
    m_pages.addTab(&m_fileTab, QStringLiteral("File"));
}

void TDialogProperty::BuildPropertiesTab()
{
    m_propertiesTab.setObjectName(QStringLiteral("tsProperties"));
    m_properties.setObjectName(QStringLiteral("dxtrlProperties"));
    m_properties.setToolTip(QStringLiteral("Use the right mouse button to open the popup menu"));
    m_propertiesModel.setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    m_properties.setModel(&m_propertiesModel);
    m_properties.setRootIsDecorated(false);
    m_properties.setUniformRowHeights(true);
    m_properties.setAllColumnsShowFocus(true);
    m_properties.setSelectionBehavior(QAbstractItemView::SelectRows);
    m_properties.setSelectionMode(QAbstractItemView::SingleSelection);
    m_properties.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                 | QAbstractItemView::EditKeyPressed);
    // Enabling sorting sorts at once by the header's current section and order, so the indicator
    // is set first. Users then start with names ascending.
    m_properties.header()->setSortIndicator(0, Qt::AscendingOrder);
    m_properties.setSortingEnabled(true);
    // Needs the model to be set already, since the header has no section to resize before that.
    m_properties.setColumnWidth(0, kNameColumnWidth);
    m_properties.setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position is given in the viewport's coordinates, not the view's.
    // Mapping it through the view would misplace the menu by the height of the header.
    connect(&m_properties, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_propertiesMenu.popup(m_properties.viewport()->mapToGlobal(at)); });
    // setModel() creates the selection model, so this must follow it, and setting another model
    // later would lose the connection.
    connect(m_properties.selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { UpdateCommands(); });
    // The row count matters as well as the focus: with the last row focused, a row added below it
    // must enable "Move down" although the focus has not changed.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(&m_propertiesModel, signal, this, [this] { UpdateCommands(); });
    // Sorting can carry the focused row to another place without a currentChanged signal, so the
    // actions are checked again here.
    connect(&m_propertiesModel, &QAbstractItemModel::layoutChanged, this, [this] { UpdateCommands(); });

    auto layout = std::make_unique<QVBoxLayout>();
    layout->addWidget(&m_properties);
    m_propertiesTab.setLayout(layout.release());
    m_pages.addTab(&m_propertiesTab, QStringLiteral("Properties"));
}

void TDialogProperty::BuildMenu()
{
    m_propertiesMenu.setObjectName(QStringLiteral("mnuProperties"));
    SetupAction(m_upAction, "miPropertyUp", "Move up", QKeySequence(Qt::CTRL | Qt::Key_Up));
    SetupAction(m_downAction, "miPropertyDown", "Move down", QKeySequence(Qt::CTRL | Qt::Key_Down));
    SetupAction(m_addAction, "miPropertyAdd", "&Add property", QKeySequence(Qt::CTRL | Qt::Key_Insert));
    SetupAction(m_deleteAction, "miPropertyDelete", "&Delete property", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    SetupAction(m_modifyAction, "miPropertyModify", "&Modify property", QKeySequence(Qt::Key_F2));
    // Turns a handler into a slot that runs it through RunCommand(), so the five actions share one
    // way of reporting failures. The returned lambda copies the member pointer, because the
    // parameter is gone by the time the action is triggered.
    const auto command = [this](void (TDialogProperty::*handler)()) {
        return [this, handler] { RunCommand(kTagCommand, [&] { (this->*handler)(); }); };
    };
    connect(&m_upAction, &QAction::triggered, this, command(&TDialogProperty::OnPropertyUp));
    connect(&m_downAction, &QAction::triggered, this, command(&TDialogProperty::OnPropertyDown));
    connect(&m_addAction, &QAction::triggered, this, command(&TDialogProperty::OnPropertyAdd));
    connect(&m_deleteAction, &QAction::triggered, this, command(&TDialogProperty::OnPropertyDelete));
    connect(&m_modifyAction, &QAction::triggered, this, command(&TDialogProperty::OnPropertyModify));

    m_propertiesMenu.addAction(&m_upAction);
    m_propertiesMenu.addAction(&m_downAction);
    m_propertiesMenu.addSeparator()->setObjectName(QStringLiteral("miPropertyDivider"));
    m_propertiesMenu.addAction(&m_addAction);
    m_propertiesMenu.addAction(&m_deleteAction);
    m_propertiesMenu.addAction(&m_modifyAction);
    // The shortcuts work while the list (or its in-place editor) has the focus.
    m_properties.addActions({&m_upAction, &m_downAction, &m_addAction, &m_deleteAction, &m_modifyAction});
    // Sets the state for the empty list: with no focused row, "Add property" alone stays enabled.
    UpdateCommands();
}

// Must run after BuildPropertiesTab(), which sets the default headings. A column for which the
// language has no caption line keeps its English heading.
void TDialogProperty::TranslateColumns()
{
    // The list's columns are no widgets of the form: their lines are applied here.
    for (const FormLine &line : TLanguager::Instance().ReadFormLines(objectName())) {
        if (line.Property.compare(QLatin1String("Caption"), Qt::CaseInsensitive) != 0)
            continue;
        if (line.Component.compare(QLatin1String("dxclmPropertyName"), Qt::CaseInsensitive) == 0)
            m_propertiesModel.setHeaderData(0, Qt::Horizontal, line.Text);
        else if (line.Component.compare(QLatin1String("dxclmPropertyValue"), Qt::CaseInsensitive) == 0)
            m_propertiesModel.setHeaderData(1, Qt::Horizontal, line.Text);
    }
}

// Two outcomes end without an entry: a request that did not complete closes the dialog silently
// here, while a completed one with found == false goes on to Show(), which tells the user first.
// The reading lambda captures the id by value and not the dialog, because it runs on the
// catalogue's thread; widgets are touched in the answer alone.
void TDialogProperty::Load(std::int32_t entryId)
{
    m_catalogue.Request<EntryDetails>(
        CatalogueOwner::Wait::Cursor, this,
        [entryId](TQORBDatabase &database) {
            EntryDetails details;
            details.record = TQORBFile::Acquire(entryId);
            // Refers to the pooled record, not to the pointer that holds it, and serves this
            // lambda only.
            TQORBFile &record = *details.record;
            // accept() writes notes and attachment back from this same record, so both have to be
            // read even though the attachment is not shown. The first read that fails skips the
            // rest and leaves found false.
            details.found = database.ReadEntry(record) && database.ReadNotes(record) && database.ReadAttach(record);
            if (details.found) {
                details.folder = database.GetEntryPath(entryId, 1);
                details.original = database.GetOriginalPath(entryId, 1);
                if (record.IsFolder())
                    details.total = database.FolderTotalOf(entryId);
                // The health value stays empty for an entry that is no volume, and ShowHealth()
                // then hides its row.
                if (record.Attributes & faVolume)
                    details.health = ReadHealthRecord(database, entryId);
            }
            return details;
        },
        [this](CatalogueOwner::Answer<EntryDetails> details) {
            // The catalogue went or the read failed: nothing to show or keep.
            if (!details.IsDone()) {
                reject();
                return;
            }
            RunCommand(kTagShow, [&] { Show(std::move(details.result)); });
        });
}

void TDialogProperty::Show(EntryDetails details)
{
    if (!details.found) {
        // Deleted or moved away since it was selected: nothing to show or write back.
        QMessageBox::warning(this, QStringLiteral("Talvern Quorbis"), Text("msgEntryGone"));
        reject();
        return;
    }
    // The record now belongs to the dialog until accept() hands it on; a cancelled dialog releases
    // it with its members.
    m_record = std::move(details.record);
    m_loaded = true;
    const TQORBFile &record = *m_record;
    m_caption.setText(record.Name);
    m_comment.setPlainText(record.Comment);
    // CommentText() uses this flag to tell an edited comment from an untouched one, so it must be
    // clear once the stored text is in.
    m_comment.document()->setModified(false);
    m_folder.setText(details.folder);
    m_original.setText(details.original);
    ShowFileTab(record, details.total);
    ShowHealth(details.health);
    for (const PropertyLine &line : SplitProperties(record.Properties))
        AppendPropertyRow(m_propertiesModel.rowCount(), line.first, line.second);
    // Rows are appended in stored order and sorted once at the end, as inserting does not sort by
    // itself. OK therefore writes the list in sorted order even if no row was touched.
    SortProperties();
    if (m_propertiesModel.rowCount() > 0)
        m_properties.setCurrentIndex(m_propertiesModel.index(0, 0));
    m_pages.setEnabled(true);
    m_okButton.setEnabled(true);
    // A disabled widget cannot take the focus, so this has to follow the enabling of the pages.
    m_caption.setFocus();
    // Sent last, so that a listener finds the fields filled and IsLoaded() true.
    emit Loaded();
}

void TDialogProperty::ShowFileTab(const TQORBFile &record, const std::optional<FolderTotal> &total)
{
    const bool folder = record.IsFolder();
    // The theme has to be settled before the first icon is looked up, as ForEntry() keeps what it
    // finds.
    EntryIcons::EnsureTheme();
    m_logo.setPixmap(EntryIcons::ForEntry(record.Name, folder).pixmap(kLogoSize));
    const QString typeName = EntryIcons::TypeName(record.Name, folder);
    if (!typeName.isEmpty())
        m_fileDescription.setText(typeName);
    // A folder's stored size is 0: it shows what it holds below it instead.
    if (total)
        m_size.setText(Text("msgFolderTotal").arg(FormatKBMB(total->bytes), FormatBytes(total->bytes)).arg(total->files));
    else
        m_size.setText(QStringLiteral("%1 (%2)").arg(FormatKBMB(record.FileSize), FormatBytes(record.FileSize)));
    m_created.setText(LongDateTimeText(record.Created));
    m_modified.setText(LongDateTimeText(record.Modified));
    m_accessed.setText(LongDateTimeText(record.Accessed));
    // Read-only texts show their beginning, as a path or date is read from the left.
    for (QLineEdit *edit : {&m_folder, &m_original, &m_size, &m_created, &m_modified, &m_accessed})
        edit->setCursorPosition(0);
    const std::pair<QCheckBox *, std::uint32_t> bits[] = {
        {&m_readOnly, faReadOnly}, {&m_system, faSysFile}, {&m_compressed, faCompressed},
        {&m_archive, faArchive},   {&m_hidden, faHidden},  {&m_encrypted, faEncrypted}};
    for (const auto &[box, bit] : bits)
        box->setChecked((record.Attributes & bit) != 0);
}

// The dialog's size was fixed while this row was still part of the layout, so hiding it leaves the
// frame as it is.
void TDialogProperty::ShowHealth(const std::optional<QJsonObject> &health)
{
    m_verifiedLabel.setVisible(health.has_value());
    m_verified.setVisible(health.has_value());
    if (!health)
        return;
    m_verified.setText(HealthSummaryText(*health));
    // setText() puts the cursor at the end, which would scroll a long summary to its tail.
    m_verified.setCursorPosition(0);
    m_verified.setToolTip(m_verified.text()); // whole, where the field cuts it
}

// Inserts before the given row, which may be 0 up to rowCount(); the latter appends. Both cells
// are created, and PropertiesText() relies on that when it reads them without a null check. The
// model takes ownership of the items.
void TDialogProperty::AppendPropertyRow(int row, const QString &name, const QString &value)
{
    auto nameItem = std::make_unique<QStandardItem>(name);
    nameItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto valueItem = std::make_unique<QStandardItem>(value);
    m_propertiesModel.insertRow(row, {nameItem.release(), valueItem.release()});
}

void TDialogProperty::SortProperties()
{
    const QHeaderView *header = m_properties.header();
    // The section is negative when the header shows no sort indicator; the name column is used
    // then.
    m_propertiesModel.sort(qMax(header->sortIndicatorSection(), 0), header->sortIndicatorOrder());
}

// Two rows give "Title=A\r\nYear=1999\r\n" and an empty list gives "". Text still in an open
// editor is not part of the model, so accept() calls CommitEdit() first.
QString TDialogProperty::PropertiesText() const
{
    QString text;
    for (int row = 0; row < m_propertiesModel.rowCount(); ++row)
        text += OneLine(m_propertiesModel.item(row, 0)->text()) + QLatin1Char('=')
                + OneLine(m_propertiesModel.item(row, 1)->text()) + QStringLiteral("\r\n");
    return text;
}

// Needs m_record, so it must not be called before Show() or after accept() has given the record
// away.
QString TDialogProperty::CommentText() const
{
    // An untouched comment goes back exactly as it came, whatever its line breaks.
    if (!m_comment.document()->isModified())
        return m_record->Comment;
    // The editor separates lines with "\n" while the record gets "\r\n": "a\nb" is returned as
    // "a\r\nb".
    return m_comment.toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void TDialogProperty::CommitEdit()
{
    // What was typed reaches the row before the rows change.
    m_properties.CommitOpenEditor();
}

void TDialogProperty::accept()
{
    RunCommand(kTagAccept, [&] {
        // Also stops a second OK: the first one leaves m_record null, so nothing is posted twice.
        if (!m_loaded || !m_record)
            return;
        if (m_catalogue.IsReadOnly()) {
            // Kept open: the user sees what was not saved and leaves with Cancel.
            QMessageBox::warning(this, QStringLiteral("Talvern Quorbis"),
                                 TLanguager::Instance()
                                     .GetText(QStringLiteral("msgErrDatabaseReadOnly"))
                                     .arg(m_catalogue.FileName()));
            return;
        }
        // Must come before PropertiesText(), or the cell being typed in would be written with its
        // old text.
        CommitEdit();
        const QString caption = m_caption.text();
        const QString comment = CommentText();
        // Compared before the next line overwrites the stored comment. A change that was typed and
        // taken back gives the same text again and does not count as edited.
        const bool commentEdited = comment != m_record->Comment;
        m_record->Comment = comment;
        m_record->Properties = PropertiesText();
        // The record goes with the write; the pool takes it back once that has run.
        const std::shared_ptr<TQORBFile> record(m_record.release(), FileReleaser{});
        // Captures values only and no this, so it can run after the dialog is destroyed. The new
        // caption travels beside the record, whose Name is still the one that was read.
        m_catalogue.Post(CatalogueOwner::Wait::Cursor, nullptr, [record, caption, commentEdited](TQORBDatabase &database) {
            RenamedEntries::Rename(database, *record, caption); // a rescan finds it by its disk name
            database.WriteNotes(*record);
            database.WriteAttach(*record); // the attachment as it was read
            if (commentEdited) // a rescan keeps it
                UserCommentMarks::Mark(database, record->ID);
        });
        // Reached once the write is posted; the early returns above leave the dialog open.
        QDialog::accept();
    });
}

void TDialogProperty::OnPropertyUp()
{
    MoveFocusedRow(-1);
}

void TDialogProperty::OnPropertyDown()
{
    MoveFocusedRow(1);
}

// Swaps the focused row with its neighbour and does not sort afterwards, so an order made by hand
// lasts until the next sort by a header click or by OnPropertyAdd().
void TDialogProperty::MoveFocusedRow(int offset)
{
    const QModelIndex current = m_properties.currentIndex();
    if (!current.isValid())
        return;
    const int target = current.row() + offset;
    if (target < 0 || target >= m_propertiesModel.rowCount())
        return;
    CommitEdit();
    // The row is taken out before it is put back, so target counts in the shortened list. Moving
    // row 1 of four down: rows 0, 2, 3 remain, and inserting at 2 gives 0, 2, 1, 3.
    m_propertiesModel.insertRow(target, m_propertiesModel.takeRow(current.row()));
    // Taking the row out moved the focus elsewhere; it is put back so that the command can be
    // repeated. The old index is stale by now, but its column number can still be read.
    m_properties.setCurrentIndex(m_propertiesModel.index(target, current.column()));
}

void TDialogProperty::OnPropertyAdd()
{
    CommitEdit();
    const QModelIndex current = m_properties.currentIndex();
    // The focused column is kept, so adding from the Value column opens the editor on the new
    // row's value.
    const int column = current.isValid() ? current.column() : 0;
    const int row = current.isValid() ? current.row() : m_propertiesModel.rowCount();
    const QString name = TLanguager::Instance().GetText(QStringLiteral("msgNewProperty"));
    AppendPropertyRow(row, name, {});
    // Sorting changes the row number but not the item, so the pointer finds the new row again
    // afterwards.
    const QStandardItem *added = m_propertiesModel.item(row, 0);
    SortProperties();
    // Looked up after the sort, as an index built from row could point to another property.
    const QModelIndex index = m_propertiesModel.indexFromItem(added).siblingAtColumn(column);
    m_properties.setCurrentIndex(index);
    m_properties.setFocus();
    // Opened last, once the row has reached its place and has the focus.
    m_properties.edit(index);
}

// An open editor is not committed first, since what was typed there goes away with the row.
// Without a focused row nothing happens.
void TDialogProperty::OnPropertyDelete()
{
    const QModelIndex current = m_properties.currentIndex();
    if (current.isValid())
        m_propertiesModel.removeRow(current.row());
}

void TDialogProperty::OnPropertyModify()
{
    CommitEdit(); // an edit under way ends first, or the view refuses to start another
    const QModelIndex current = m_properties.currentIndex();
    if (current.isValid())
        m_properties.edit(current);
}

// With three rows, row 0 can only move down and row 2 only up, as 2 + 1 < 3 fails. "Add property"
// is left alone because it works on an empty list too.
void TDialogProperty::UpdateCommands()
{
    const QModelIndex current = m_properties.currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    m_upAction.setEnabled(row > 0);
    // The first test is needed: with no focused row, row is -1 and -1 + 1 < rowCount() would hold
    // for a filled list.
    m_downAction.setEnabled(row >= 0 && row + 1 < m_propertiesModel.rowCount());
    m_deleteAction.setEnabled(row >= 0);
    m_modifyAction.setEnabled(row >= 0);
}

} // namespace quorbis
