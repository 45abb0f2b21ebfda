/*
 * Asks for a catalogue password in one of two modes, which decides the panel shown, the field
 * Password() reads and whether accept() checks the input. The static functions are the way in:
 * each runs a modal dialog and sets the caller's string to the entered text on OK or to an empty
 * one on Cancel. RequestFromAnyThread() takes a worker's question to the UI thread, where
 * ExecuteRequest() answers it.
 */
#include "catalogue/gui/DialogPassword.h"

#include "shell/ErrorReport.h"
#include "shell/Languager.h"
#include "shell/UiThreadWait.h"
#include "shell/WaitIndicator.h"
#include "shell/gui/FormHelpers.h"
#include "shell/gui/LanguagerForms.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>
#include <memory>

namespace quorbis {

namespace {

const char kTagCreate[] = "{D9DCB61E-F9CB-4D13-9A8B-887BA5EA2489}";
const char kTagRequest[] = "{B04FBFA1-2194-4679-9D00-1E22EB1B7EE5}";

// Limits new passwords only. The request field has no such limit, so a longer password set
// elsewhere can still be typed.
constexpr int kMaxCreateLength = 32;

// A maxLength of 0 means no limit of our own and leaves Qt's default; passing 0 on to
// setMaxLength() would block all typing.
void SetupPassword(QLineEdit &edit, const char *name, int maxLength)
{
    edit.setObjectName(QString::fromLatin1(name));
    edit.setEchoMode(QLineEdit::Password);
    if (maxLength > 0)
        edit.setMaxLength(maxLength);
}

// A panel with label/edit pairs, one pair a line.
void FillPanel(QWidget &panel, std::initializer_list<std::pair<QLabel *, QLineEdit *>> rows)
{
    auto layout = std::make_unique<QGridLayout>();
    // Without margins of its own the panel lines up with the dialog's other rows.
    layout->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    for (const auto &[label, edit] : rows) {
        // The buddy makes the label's "&" letter work: Alt with that letter moves the focus to the
        // edit.
        label->setBuddy(edit);
        layout->addWidget(label, row, 0);
        layout->addWidget(edit, row, 1);
        ++row;
    }
    panel.setLayout(layout.release());
}

} // namespace

// Builds the fields of both modes whichever is asked for, so each member is always set up. The
// widgets are members and the layouts go to Qt by release().
TDialogPassword::TDialogPassword(Mode mode, const QString &fileName, QWidget *parent)
    : QDialog(parent), m_mode(mode)
{
    setObjectName(QStringLiteral("DialogPassword"));
    setWindowTitle(QStringLiteral("Password"));
    // F1 and the title bar's help button show the page of this mode.
    setProperty("helpTopic", mode == Mode::Create ? QStringLiteral("Database/Secure.html")
                                                  : QStringLiteral("Database/PasswordDatabase.html"));
    setWindowFlag(Qt::WindowContextHelpButtonHint);
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    m_fileLabel.setObjectName(QStringLiteral("lblDatabase"));
    m_fileLabel.setText(QStringLiteral("Database"));
    m_fileEdit.setObjectName(QStringLiteral("dxedtDatabase"));
    m_fileEdit.setReadOnly(true);
    m_fileEdit.setText(fileName);
    m_fileEdit.setMinimumWidth(260);

    m_createPanel.setObjectName(QStringLiteral("pnlCreate"));
    m_newPasswordLabel.setObjectName(QStringLiteral("lblPasswordCreate"));
    m_newPasswordLabel.setText(QStringLiteral("&Password"));
    SetupPassword(m_newPasswordEdit, "dxedtPasswordCreate", kMaxCreateLength);
    m_confirmLabel.setObjectName(QStringLiteral("lblPasswordConfirm"));
    m_confirmLabel.setText(QStringLiteral("&Confirm"));
    SetupPassword(m_confirmEdit, "dxedtPasswordConfirm", kMaxCreateLength);
    FillPanel(m_createPanel, {{&m_newPasswordLabel, &m_newPasswordEdit},
                              {&m_confirmLabel, &m_confirmEdit}});

    m_requestPanel.setObjectName(QStringLiteral("pnlRequest"));
    m_passwordLabel.setObjectName(QStringLiteral("lblPasswordRequest"));
    m_passwordLabel.setText(QStringLiteral("&Password"));
    SetupPassword(m_passwordEdit, "dxedtPasswordRequest", 0);
    FillPanel(m_requestPanel, {{&m_passwordLabel, &m_passwordEdit}});

    m_createPanel.setVisible(mode == Mode::Create);
    m_requestPanel.setVisible(mode == Mode::Request);

    m_okButton.setObjectName(QStringLiteral("btnOK"));
    m_okButton.setText(QStringLiteral("OK"));
    m_okButton.setDefault(true);
    m_cancelButton.setObjectName(QStringLiteral("btnCancel"));
    m_cancelButton.setText(QStringLiteral("Cancel"));
    // accept() is virtual, so the click reaches the override below with its checks although the
    // base class is named here.
    connect(&m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto database = std::make_unique<QHBoxLayout>();
    database->addWidget(&m_fileLabel);
    database->addWidget(&m_fileEdit, 1);
    auto buttons = std::make_unique<QHBoxLayout>();
    buttons->addStretch(1);
    buttons->addWidget(&m_okButton);
    buttons->addWidget(&m_cancelButton);
    auto layout = std::make_unique<QVBoxLayout>();
    layout->addLayout(database.release());
    layout->addWidget(&m_createPanel);
    layout->addWidget(&m_requestPanel);
    layout->addLayout(buttons.release());
    setLayout(layout.release());

    // Runs once all object names and English texts are set.
    TranslateForm(*this);
    // Only the panel of this mode is shown, so the focus must go to a field in it.
    if (mode == Mode::Create)
        m_newPasswordEdit.setFocus();
    else
        m_passwordEdit.setFocus();
}

QString TDialogPassword::Password() const
{
    // Returned exactly as typed: spaces at either end belong to the password.
    return m_mode == Mode::Create ? m_newPasswordEdit.text() : m_passwordEdit.text();
}

// Checks a new password only; a requested one is passed on as entered, even when empty. Returning
// without QDialog::accept() keeps the dialog open with its fields filled.
void TDialogPassword::accept()
{
    if (m_mode == Mode::Create) {
        const QString title = QStringLiteral("Talvern Quorbis");
        // The comparison comes before the test for empty: "abc" with "abd" is refused here, while
        // two empty fields match and go on to the question below.
        if (m_newPasswordEdit.text() != m_confirmEdit.text()) {
            QMessageBox::warning(this, title, Text("msgErrPasswordConfirm"));
            return;
        }
        // An empty new password removes the protection, so it needs an explicit Yes. No is the
        // default button, and dismissing the box also counts as No.
        if (m_newPasswordEdit.text().isEmpty()
            && QMessageBox::warning(this, title, Text("msgErrPasswordEntry"),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   != QMessageBox::Yes)
            return;
    }
    QDialog::accept();
}

bool TDialogPassword::ExecuteCreate(const QString &fileName, QString &password)
{
    return Guarded(kTagCreate, [&] {
        TDialogPassword dialog(Mode::Create, fileName, QApplication::activeWindow());
        const bool ok = dialog.exec() == QDialog::Accepted;
        // Overwritten after Cancel too, so the caller does not go on with an older password.
        password = ok ? dialog.Password() : QString();
        return ok;
    });
}

bool TDialogPassword::ExecuteRequest(const QString &fileName, QString &password)
{
    return Guarded(kTagRequest, [&] {
        // The catalogue being opened waits for the answer: no hourglass, no box.
        const WaitSuspension noWait;
        TDialogPassword dialog(Mode::Request, fileName, QApplication::activeWindow());
        // The wait suspension above lives to the end of this lambda and so covers the whole time
        // the dialog is open.
        const bool ok = dialog.exec() == QDialog::Accepted;
        password = ok ? dialog.Password() : QString();
        return ok;
    });
}

bool TDialogPassword::RequestFromAnyThread(const QString &fileName, QString &password)
{
    // Windows live on the UI thread; a worker's request is Cancel at once while
    // that thread ends or waits on a worker.
    auto given = std::make_shared<QString>();
    // The last argument is the answer when the question cannot be put, and means the same as
    // Cancel.
    const bool ok = AskOnUiThread([fileName, given] { return ExecuteRequest(fileName, *given); }, false);
    // The entered text is read only after a true answer.
    password = ok ? *given : QString();
    return ok;
}

} // namespace quorbis
