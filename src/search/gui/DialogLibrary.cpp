/*
 * Shows an editable list of catalogue files and folders and writes it back as a whole when the
 * dialog is accepted. The list widget is the only working copy: the constructor fills it from
 * CatalogueLibrary, the Add buttons and the recent menu put paths in through AddItem, and Items
 * reads the rows back. Rows show native separators, while comparison and storage use forward
 * slashes. Nothing is stored before accept, so Cancel drops the edits.
 */
#include "search/gui/DialogLibrary.h"

#include "search/CatalogueLibrary.h"
#include "shell/gui/FormHelpers.h"
#include "shell/gui/LanguagerForms.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>
#include <memory>

namespace quorbis {

namespace {

QString CleanPath(const QString &path)
{
    // Gives one spelling per path, so that AddItem can find duplicates by comparing text: "a/../b"
    // and "b" both become the working directory plus "/b". Links are not resolved, and letter case
    // is left as given.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

bool DialogLibrary::Execute(const QStringList &recents, QWidget *parent)
{
    DialogLibrary dialog(recents, parent);
    return dialog.exec() == QDialog::Accepted;
}

DialogLibrary::DialogLibrary(const QStringList &recents, QWidget *parent)
    : QDialog(parent), m_recents(recents)
{
    setObjectName(QStringLiteral("DialogLibrary"));
    setWindowTitle(QStringLiteral("Library"));
    setModal(true);
    BuildLayout();
    // Stored items skip the checks of AddItem, so an entry whose file is absent at the moment
    // stays listed and is not lost on OK.
    for (const QString &item : CatalogueLibrary::Items())
        m_list.addItem(QDir::toNativeSeparators(item));
    if (m_list.count() > 0)
        m_list.setCurrentRow(0);
    TranslateForm(*this);
    UpdateButtons();
}

void DialogLibrary::BuildLayout()
{
    m_list.setObjectName(QStringLiteral("lbLibraryItems"));
    m_list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list.setMinimumSize(460, 220);
    SetupButton(m_addCatalogueButton, "btnLibraryAddCatalogue", "Add &catalogue...");
    SetupButton(m_addFolderButton, "btnLibraryAddFolder", "Add &folder...");
    SetupButton(m_addRecentButton, "btnLibraryAddRecent", "Add r&ecent");
    SetupButton(m_removeButton, "btnLibraryRemove", "&Remove");
    SetupButton(m_okButton, "btnOK", "OK");
    SetupButton(m_cancelButton, "btnCancel", "Cancel");
    m_recentMenu.setObjectName(QStringLiteral("mnuLibraryRecent"));
    // With a menu set, pressing this button opens the menu, so it has no clicked connection below;
    // each menu entry carries its own.
    m_addRecentButton.setMenu(&m_recentMenu);
    FillRecentMenu();
    m_okButton.setDefault(true);

    auto side = std::make_unique<QVBoxLayout>();
    for (QPushButton *button : {&m_addCatalogueButton, &m_addFolderButton, &m_addRecentButton, &m_removeButton})
        side->addWidget(button);
    side->addStretch(1);
    auto top = std::make_unique<QHBoxLayout>();
    top->addWidget(&m_list, 1);
    top->addLayout(side.release());
    auto buttons = std::make_unique<QHBoxLayout>();
    buttons->addStretch(1);
    buttons->addWidget(&m_okButton);
    buttons->addWidget(&m_cancelButton);
    auto layout = std::make_unique<QVBoxLayout>();
    layout->addLayout(top.release(), 1);
    layout->addLayout(buttons.release());
    // The layouts make the member widgets children of the dialog. Members are destroyed before the
    // QWidget base and then leave its child list, so they are not deleted twice.
    setLayout(layout.release());

    connect(&m_addCatalogueButton, &QPushButton::clicked, this, [this] { OnAddCatalogue(); });
    connect(&m_addFolderButton, &QPushButton::clicked, this, [this] { OnAddFolder(); });
    connect(&m_removeButton, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    connect(&m_okButton, &QPushButton::clicked, this, [this] { accept(); });
    connect(&m_cancelButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(&m_list, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
}

void DialogLibrary::FillRecentMenu()
{
    // Only the recent catalogues that are files here (a server address is none).
    for (const QString &recent : m_recents) {
        if (!QFileInfo(recent).isFile())
            continue;
        // The path is captured by value, since the entry is chosen long after this loop has ended.
        QAction *item = m_recentMenu.addAction(QDir::toNativeSeparators(recent));
        connect(item, &QAction::triggered, this, [this, recent] { AddItem(recent); });
    }
    m_addRecentButton.setEnabled(!m_recentMenu.isEmpty());
}

QStringList DialogLibrary::Items() const
{
    QStringList items;
    for (int row = 0; row < m_list.count(); ++row)
        items << QDir::fromNativeSeparators(m_list.item(row)->text());
    return items;
}

bool DialogLibrary::AddItem(const QString &path)
{
    const QString clean = CleanPath(path);
    if (!QFileInfo(clean).isFile() && !QFileInfo(clean).isDir()) {
        QMessageBox::warning(this, windowTitle(), Text("msgLibraryNoSuchItem").arg(QDir::toNativeSeparators(clean)));
        return false;
    }
    const QStringList items = Items();
    const qsizetype known = items.indexOf(clean);
    // A duplicate is no error: its row is selected to show where it is, and false says that
    // nothing was added.
    if (known >= 0) {
        m_list.setCurrentRow(static_cast<int>(known));
        return false;
    }
    m_list.addItem(QDir::toNativeSeparators(clean));
    m_list.setCurrentRow(m_list.count() - 1);
    UpdateButtons();
    return true;
}

void DialogLibrary::RemoveSelected()
{
    const QList<QListWidgetItem *> selected = m_list.selectedItems();
    // The row is looked up anew for each item, because a removal shifts those below it: with rows
    // 1 and 3 selected, the second one sits at row 2 once the first is gone.
    for (QListWidgetItem *item : selected)
        std::unique_ptr<QListWidgetItem>(m_list.takeItem(m_list.row(item))); // the list hands the item over
    UpdateButtons();
}

void DialogLibrary::OnAddCatalogue()
{
    // The button's translated caption, without its shortcut mark, serves as the title. A cancelled
    // file dialog gives an empty list, and the loop does nothing.
    const QStringList files = QFileDialog::getOpenFileNames(this, m_addCatalogueButton.text().remove(QLatin1Char('&')),
                                                            QString(), Text("msgLibraryCatalogueFilter"));
    for (const QString &file : files)
        AddItem(file);
}

void DialogLibrary::OnAddFolder()
{
    const QString folder = QFileDialog::getExistingDirectory(this, m_addFolderButton.text().remove(QLatin1Char('&')));
    if (!folder.isEmpty())
        AddItem(folder);
}

void DialogLibrary::UpdateButtons()
{
    m_removeButton.setEnabled(!m_list.selectedItems().isEmpty());
}

void DialogLibrary::accept()
{
    // Stored before the dialog closes, so the new list is in place when exec returns.
    CatalogueLibrary::SetItems(Items());
    QDialog::accept();
}

} // namespace quorbis
