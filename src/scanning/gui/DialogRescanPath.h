#pragma once
// The question before a rescan: the folder to scan the volume again from, the one
// it was scanned from at first, or another where the disc is mounted now.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace quorbis {

class DialogRescanPath : public QDialog {
    Q_OBJECT
public:
    // recordedPath: the volume's recorded folder ("" when it has none).
    DialogRescanPath(const QString &recordedPath, QWidget *parent = nullptr);

    // The folder chosen, "" after Cancel.
    static QString Execute(const QString &recordedPath, QWidget *parent);

    QString Path() const;
    // Refuses a folder that does not exist (the user is told and stays in the field).
    void accept() override;

private:
    void Browse();

    QLabel m_pathLabel;
    QLineEdit m_pathEdit;
    QToolButton m_browseButton;
    QLabel m_noteLabel;
    QPushButton m_okButton;
    QPushButton m_cancelButton;
};

} // namespace quorbis
