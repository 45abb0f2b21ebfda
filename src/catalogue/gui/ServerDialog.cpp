/*
 * Lets the user say where a catalogue on a database server is and how to log in. Execute() is the
 * way in: it fills the form from an initial ServerChoice, runs it modally and returns a new
 * ServerChoice, or nothing unless it is accepted. In between, accept() keeps the dialog open until
 * host and path are given, and Choice() reads the fields using the same trimming.
 */
#include "catalogue/gui/ServerDialog.h"

#include "shell/ErrorReport.h"
#include "shell/WaitIndicator.h"
#include "shell/gui/FormHelpers.h"
#include "shell/gui/LanguagerForms.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>
#include <memory>

namespace quorbis {

namespace {

const char kTagExecute[] = "{6E2A9C41-D7B3-4F05-8A1E-3C9D5B7F2E68}";

void Name(QWidget &widget, const char *name)
{
    widget.setObjectName(QString::fromLatin1(name));
}

} // namespace

ServerDialog::ServerDialog(const ServerChoice &initial, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogServer"));
    setWindowTitle(QStringLiteral("Catalogue on a server"));
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));

    // The "&" letters become Alt shortcuts once each label has its buddy, which the loop over the
    // rows sets. They need to differ from one another and from the check box's "n".
    const std::pair<QLabel *, const char *> labels[] = {
        {&m_hostLabel, "&Host"}, {&m_portLabel, "P&ort"}, {&m_pathLabel, "&Catalogue (path or alias)"},
        {&m_userLabel, "&User"}, {&m_passwordLabel, "Pass&word"}};
    for (const auto &[label, text] : labels)
        label->setText(QString::fromUtf8(text));
    Name(m_hostLabel, "lblHost");
    Name(m_portLabel, "lblPort");
    Name(m_pathLabel, "lblPath");
    Name(m_userLabel, "lblUser");
    Name(m_passwordLabel, "lblPassword");

    Name(m_hostEdit, "host");
    m_hostEdit.setText(initial.address.Host());
    m_hostEdit.setMinimumWidth(280);
    Name(m_portEdit, "port");
    // The lower bound has to stay 0, because QSpinBox shows its special text only at the minimum
    // value.
    m_portEdit.setRange(0, 65535);
    // 0 stands for the server's own default port.
    m_portEdit.setSpecialValueText(QStringLiteral("default"));
    // Must follow setRange(): a new spin box allows 0 to 99, so a port of 5000 set earlier would
    // be cut to 99.
    m_portEdit.setValue(initial.address.Port());
    Name(m_pathEdit, "path");
    m_pathEdit.setText(initial.address.Path());
    Name(m_userEdit, "user");
    m_userEdit.setText(initial.login.user);
    Name(m_passwordEdit, "password");
    m_passwordEdit.setEchoMode(QLineEdit::Password);
    m_passwordEdit.setText(initial.login.password);
    Name(m_createBox, "create");
    m_createBox.setText(QStringLiteral("Create a &new catalogue there"));
    m_createBox.setChecked(initial.create);

    auto grid = std::make_unique<QGridLayout>();
    const std::pair<QLabel *, QWidget *> rows[] = {{&m_hostLabel, &m_hostEdit},
                                                   {&m_portLabel, &m_portEdit},
                                                   {&m_pathLabel, &m_pathEdit},
                                                   {&m_userLabel, &m_userEdit},
                                                   {&m_passwordLabel, &m_passwordEdit}};
    int row = 0;
    for (const auto &[label, edit] : rows) {
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    }
    // After five rows, row is 5: the box sits below the password, in the column of the edits and
    // without a label.
    grid->addWidget(&m_createBox, row, 1);

    Name(m_okButton, "btnOK");
    m_okButton.setText(QStringLiteral("OK"));
    m_okButton.setDefault(true);
    Name(m_cancelButton, "btnCancel");
    m_cancelButton.setText(QStringLiteral("Cancel"));
    // The click reaches the override of accept(), which is virtual, so OK cannot skip the check of
    // the fields.
    connect(&m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto buttons = std::make_unique<QHBoxLayout>();
    buttons->addStretch(1);
    buttons->addWidget(&m_okButton);
    buttons->addWidget(&m_cancelButton);

    auto layout = std::make_unique<QVBoxLayout>();
    layout->addLayout(grid.release());
    layout->addLayout(buttons.release());
    setLayout(layout.release());

    TranslateForm(*this);
    // The first field still empty gets the focus: after a refused login, the password.
    for (QLineEdit *edit : {&m_hostEdit, &m_pathEdit, &m_userEdit, &m_passwordEdit}) {
        // The port is not in this list since a spin box always has a value. When all four edits
        // are filled, none is chosen here and Qt decides.
        if (edit->text().isEmpty()) {
            edit->setFocus();
            break;
        }
    }
}

// Host, path and user lose spaces at either end, so " db1 " becomes "db1"; the password is kept as
// typed, as spaces may be part of it. The fields remain readable after exec() because the dialog
// is then only hidden.
ServerChoice ServerDialog::Choice() const
{
    ServerChoice choice;
    choice.address = CatalogueAddress::Make(m_hostEdit.text().trimmed(), m_portEdit.value(), m_pathEdit.text().trimmed());
    choice.login = {m_userEdit.text().trimmed(), m_passwordEdit.text()};
    choice.create = m_createBox.isChecked();
    return choice;
}

void ServerDialog::accept()
{
    // Tests the trimmed text, as Choice() will return it, so a host of spaces alone is refused.
    // With both fields empty the focus goes to the host. User and password may stay empty.
    if (m_hostEdit.text().trimmed().isEmpty() || m_pathEdit.text().trimmed().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Talvern Quorbis"), Text("msgErrServerFields"));
        (m_hostEdit.text().trimmed().isEmpty() ? m_hostEdit : m_pathEdit).setFocus();
        return;
    }
    QDialog::accept();
}

std::optional<ServerChoice> ServerDialog::Execute(const ServerChoice &initial, QWidget *parent)
{
    // The return type is spelled out because the two returns, nullopt and a ServerChoice, would
    // otherwise be deduced as different types.
    return Guarded(kTagExecute, [&]() -> std::optional<ServerChoice> {
        // Held until the lambda returns, so waiting signs stay suspended while the dialog is open.
        const WaitSuspension noWait;
        ServerDialog dialog(initial, parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        // The choice is a value of its own and outlives the dialog, which is destroyed on return.
        return dialog.Choice();
    });
}

} // namespace quorbis
