#pragma once
// Database > Library...: the library's catalogue files and folders, edited here and
// stored on OK. The Recent list's catalogues are offered for it.

#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStringList>

namespace quorbis {

class DialogLibrary : public QDialog {
    Q_OBJECT
public:
    // recents: the Recent list's catalogues, offered by "Add recent".
    DialogLibrary(const QStringList &recents, QWidget *parent = nullptr);

    // Runs the dialog; true when OK stored the list.
    static bool Execute(const QStringList &recents, QWidget *parent);

    // The list as shown.
    QStringList Items() const;
    // Adds path (absolute, clean) unless listed already; a path that is neither a
    // file nor a folder is refused with a message. False when nothing was added.
    bool AddItem(const QString &path);
    void RemoveSelected();

    void accept() override;

private:
    void BuildLayout();
    void OnAddCatalogue();
    void OnAddFolder();
    void FillRecentMenu();
    void UpdateButtons();

    const QStringList m_recents;
    QListWidget m_list;
    QPushButton m_addCatalogueButton;
    QPushButton m_addFolderButton;
    QPushButton m_addRecentButton;
    QMenu m_recentMenu{this}; // a child, so that it is found by name
    QPushButton m_removeButton;
    QPushButton m_okButton;
    QPushButton m_cancelButton;
};

} // namespace quorbis
