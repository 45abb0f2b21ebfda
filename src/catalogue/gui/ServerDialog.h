#pragma once
// Where a catalogue on a database server is: host, port (0: the server's default),
// the catalogue's path or alias on the server, and the login to use there; and
// whether a new catalogue is made there. The password is shown as dots and goes no
// further than the caller (ServerLogins keeps it in memory only).

#include "catalogue/CatalogueAddress.h"
#include "catalogue/ServerLogins.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <optional>

namespace quorbis {

struct ServerChoice {
    CatalogueAddress address = CatalogueAddress::Make(QString(), 0, QString());
    ServerLogin login;
    bool create = false; // a new catalogue at the address
};

class ServerDialog : public QDialog {
    Q_OBJECT
public:
    explicit ServerDialog(const ServerChoice &initial, QWidget *parent = nullptr);

    ServerChoice Choice() const;
    // Refuses an empty host or path with a message; the dialog stays.
    void accept() override;

    // The choice after OK; nothing after Cancel.
    static std::optional<ServerChoice> Execute(const ServerChoice &initial, QWidget *parent);

private:
    QLabel m_hostLabel;
    QLineEdit m_hostEdit;
    QLabel m_portLabel;
    QSpinBox m_portEdit;
    QLabel m_pathLabel;
    QLineEdit m_pathEdit;
    QLabel m_userLabel;
    QLineEdit m_userEdit;
    QLabel m_passwordLabel;
    QLineEdit m_passwordEdit;
    QCheckBox m_createBox;
    QPushButton m_okButton;
    QPushButton m_cancelButton;
};

} // namespace quorbis
