#pragma once
// The Properties dialog: one entry's caption, comment and property list to edit,
// and what the catalogue knows of it as a file (icon, type, place, size, dates,
// attributes). The entry is read through the catalogue's owner when the dialog
// opens and written back through it on OK; the caller commits afterwards.

#include "browser/PropertyListView.h"
#include "catalogue/QORBDatabase.h"
#include "entry/QORBFile.h"
#include "shell/gui/Utf8LengthValidator.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeView>
#include <cstdint>
#include <optional>

namespace quorbis {

class CatalogueOwner;

class TDialogProperty : public QDialog {
    Q_OBJECT
    // The help topic of the dialog (path in the help collection).
    Q_PROPERTY(QString helpTopic READ HelpTopic CONSTANT)

public:
    // Asks the catalogue for the entry at once; the fields fill when it answers.
    TDialogProperty(std::int32_t entryId, CatalogueOwner &catalogue, QWidget *parent = nullptr);

    // Shows the dialog modally; true when OK was pressed and the entry's write-back
    // was posted to the catalogue (not committed). Requests the caller posts after
    // it (the commit, the panels' reload) run after the write.
    static bool Execute(std::int32_t entryId, CatalogueOwner &catalogue, QWidget *parent);

    QString HelpTopic() const;
    // The entry is in the fields (until then the pages and OK are disabled, so that
    // nothing typed is overwritten and a quick OK cannot write empty fields over it).
    bool IsLoaded() const { return m_loaded; }
    // The property rows as they would be written: "name=value" + CR LF each, in
    // the displayed order.
    QString PropertiesText() const;

    // OK: posts the write-back, then closes.
    void accept() override;

    // The property list's commands (its pop-up menu).
    void OnPropertyUp();
    void OnPropertyDown();
    void OnPropertyAdd();
    void OnPropertyDelete();
    void OnPropertyModify();

    QTreeView &PropertiesView() { return m_properties; }
    QStandardItemModel &PropertiesModel() { return m_propertiesModel; }
    QMenu &PropertiesMenu() { return m_propertiesMenu; }

signals:
    // The catalogue's answer is in the fields.
    void Loaded();

private:
    // What the catalogue tells about the entry; read on the catalogue's thread.
    struct EntryDetails {
        FilePtr record;
        bool found = false; // false: the entry is gone; the dialog says so and closes
        QString folder;
        QString original;
        std::optional<FolderTotal> total; // a folder's: what it holds below it
        std::optional<QJsonObject> health; // a volume's last verification (empty: never)
    };

    void BuildGeneralTab();
    void BuildFileTab();
    void BuildPropertiesTab();
    void BuildMenu();
    void TranslateColumns();
    void Load(std::int32_t entryId);
    void Show(EntryDetails details);
    void ShowFileTab(const TQORBFile &record, const std::optional<FolderTotal> &total);
    // A volume's last verification in one line; the row is shown for volumes only.
    void ShowHealth(const std::optional<QJsonObject> &health);
    void AppendPropertyRow(int row, const QString &name, const QString &value);
    void SortProperties();
    void MoveFocusedRow(int offset);
    void CommitEdit();
    void UpdateCommands();
    QString CommentText() const;

    CatalogueOwner &m_catalogue;
    FilePtr m_record; // as read: the fields the dialog does not edit are written back unchanged
    bool m_loaded = false;

    QTabWidget m_pages;
    QWidget m_generalTab;
    QLabel m_captionLabel;
    QLineEdit m_caption;
    Utf8LengthValidator m_captionLimit{TQORBDatabase::kNameBytes, nullptr};
    QLabel m_commentLabel;
    QPlainTextEdit m_comment;

    QWidget m_fileTab;
    QLabel m_logo;
    QLabel m_fileDescription;
    QFrame m_fileDivider;
    QLabel m_folderLabel;
    QLineEdit m_folder;
    QLabel m_originalLabel;
    QLineEdit m_original;
    QLabel m_sizeLabel;
    QLineEdit m_size;
    QLabel m_createdLabel;
    QLineEdit m_created;
    QLabel m_modifiedLabel;
    QLineEdit m_modified;
    QLabel m_accessedLabel;
    QLineEdit m_accessed;
    QLabel m_verifiedLabel;
    QLineEdit m_verified;
    QCheckBox m_readOnly;
    QCheckBox m_system;
    QCheckBox m_compressed;
    QCheckBox m_archive;
    QCheckBox m_hidden;
    QCheckBox m_encrypted;

    QWidget m_propertiesTab;
    QStandardItemModel m_propertiesModel; // before its view, which goes first
    PropertyListView m_properties;
    QMenu m_propertiesMenu;
    QAction m_upAction;
    QAction m_downAction;
    QAction m_addAction;
    QAction m_deleteAction;
    QAction m_modifyAction;

    QPushButton m_okButton;
    QPushButton m_cancelButton;
};

} // namespace quorbis
