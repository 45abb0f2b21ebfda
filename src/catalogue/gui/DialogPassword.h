#pragma once
// The catalogue password dialog: set mode (a new password typed twice) and request
// mode (the password of a protected catalogue being opened).

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace quorbis {

class TDialogPassword : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Create, Request };

    TDialogPassword(Mode mode, const QString &fileName, QWidget *parent = nullptr);

    // Set mode: true on OK with the new password ("" removes the protection).
    static bool ExecuteCreate(const QString &fileName, QString &password);
    // Request mode: true on OK with the entered text; "" after Cancel.
    static bool ExecuteRequest(const QString &fileName, QString &password);
    // For a tool that opens a catalogue on a worker thread: the dialog runs on the
    // UI thread while the worker waits, or is Cancel at once while the UI thread
    // ends or waits on a worker. The window's own opens never ask here: an open
    // answers PasswordNeeded and the window asks itself.
    static bool RequestFromAnyThread(const QString &fileName, QString &password);

    QString Password() const;
    void accept() override;

private:
    Mode m_mode;
    QLabel m_fileLabel;
    QLineEdit m_fileEdit;
    QWidget m_createPanel;
    QLabel m_newPasswordLabel;
    QLineEdit m_newPasswordEdit;
    QLabel m_confirmLabel;
    QLineEdit m_confirmEdit;
    QWidget m_requestPanel;
    QLabel m_passwordLabel;
    QLineEdit m_passwordEdit;
    QPushButton m_okButton;
    QPushButton m_cancelButton;
};

} // namespace quorbis
