/*
 * Collects the connection settings for the audio disc lookup and hands them out in two forms.
 * Connection gives a snapshot of the values for one lookup, while ListStored gives pointers to the
 * controls themselves, through which the wizard loads and saves them. UpdateEnabled keeps the
 * fields greyed to match the check boxes, whether the user or the loading of settings toggles
 * them.
 */
#include "scanning/gui/ScanDownloadPage.h"

#include "shell/gui/FormHelpers.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include <memory>

namespace quorbis {

ScanDownloadPage::ScanDownloadPage(QWidget *parent) : QWidget(parent)
{
    SetupWrappedLabel(m_downloadFoundLabel, "lblDownloadFound",
                      "Some audio tracks are detected on this medium. You can obtain an additional information "
                      "about these tracks via the Internet connection");
    SetupWrappedLabel(m_downloadSettingsLabel, "lblDownloadSettings",
                      "If predefined Internet settings are not correct you can edit your Internet connection "
                      "settings below");
    SetupNamed(m_connectionDefaultCheck, "dxchckConnectionDefault", "Use &predefined connection settings");
    // Set before the signals are connected, so this doesn't call UpdateEnabled; the call at the
    // end of the constructor sets the first state.
    m_connectionDefaultCheck.setChecked(true);
    SetupNamed(m_proxyUseCheck, "dxchckHTTPProxyUse", "Use HTTP pro&xy");
    SetupNamed(m_loginUseCheck, "dxchckHTTPLoginUse", "Use lo&gin to HTTP server");
    SetupNamed(m_passwordUseCheck, "dxchckHTTPPasswordUse", "Use pass&word to HTTP server");
    m_proxyNameEdit.setObjectName(QStringLiteral("dxedtHTTPProxyName"));
    m_loginNameEdit.setObjectName(QStringLiteral("dxedtHTTPLoginName"));
    m_passwordNameEdit.setObjectName(QStringLiteral("dxedtHTTPPasswordName"));
    m_passwordNameEdit.setEchoMode(QLineEdit::Password);
    SetupNamed(m_skipDownloadCheck, "dxchckSkipDownload", "&Skip requesting the audio disc description");

    auto grid = std::make_unique<QGridLayout>();
    // Spans both columns; the rows below pair a check box with its field.
    grid->addWidget(&m_connectionDefaultCheck, 0, 0, 1, 2);
    grid->addWidget(&m_proxyUseCheck, 1, 0);
    grid->addWidget(&m_proxyNameEdit, 1, 1);
    grid->addWidget(&m_loginUseCheck, 2, 0);
    grid->addWidget(&m_loginNameEdit, 2, 1);
    grid->addWidget(&m_passwordUseCheck, 3, 0);
    grid->addWidget(&m_passwordNameEdit, 3, 1);
    grid->setColumnStretch(1, 1);
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&m_downloadFoundLabel);
    layout->addWidget(&m_downloadSettingsLabel);
    // The outer layout takes ownership of the grid, hence the release.
    layout->addLayout(grid.release());
    layout->addStretch(1);
    layout->addWidget(&m_skipDownloadCheck);
    setLayout(layout.release());

    // Only boxes that decide whether something else is enabled are connected. The skip box greys
    // nothing here.
    for (QCheckBox *check : {&m_connectionDefaultCheck, &m_proxyUseCheck, &m_loginUseCheck, &m_passwordUseCheck})
        connect(check, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    UpdateEnabled();
}

// A name field needs two conditions: the predefined settings are off and its own box is ticked.
// With them off, the proxy ticked and the login not, the proxy name can be edited and the login
// name can't. Greying leaves ticks and texts as they are, so they return when the predefined
// settings are switched off again.
void ScanDownloadPage::UpdateEnabled()
{
    const bool own = !m_connectionDefaultCheck.isChecked();
    m_proxyUseCheck.setEnabled(own);
    m_loginUseCheck.setEnabled(own);
    m_passwordUseCheck.setEnabled(own);
    m_proxyNameEdit.setEnabled(own && m_proxyUseCheck.isChecked());
    m_loginNameEdit.setEnabled(own && m_loginUseCheck.isChecked());
    m_passwordNameEdit.setEnabled(own && m_passwordUseCheck.isChecked());
}

// Starts from the stored server so that the fields this page doesn't show keep their values. The
// page's values are copied even while greyed: a proxy name can be filled in with SystemSettings
// on, so a reader has to look at the flags first.
CddbConnection ScanDownloadPage::Connection() const
{
    CddbConnection connection = CddbLookup::StoredServer();
    connection.SystemSettings = m_connectionDefaultCheck.isChecked();
    connection.ProxyUse = m_proxyUseCheck.isChecked();
    connection.ProxyName = m_proxyNameEdit.text();
    connection.LoginUse = m_loginUseCheck.isChecked();
    connection.LoginName = m_loginNameEdit.text();
    connection.PasswordUse = m_passwordUseCheck.isChecked();
    connection.Password = m_passwordNameEdit.text();
    return connection;
}

// Appends, because the caller gathers the controls of several pages in one list. The pointers lead
// to members of this page, so the list must not outlive it. The strings name the values in the
// settings: with a changed name, a value saved earlier is no longer found. The password field is
// left out on purpose and reached through Password.
void ScanDownloadPage::ListStored(StoredControls &stored)
{
    stored.texts.insert(stored.texts.end(),
                        {{"HTTPProxyName", &m_proxyNameEdit}, {"HTTPLoginName", &m_loginNameEdit}});
    stored.checks.insert(stored.checks.end(), {{"ConnectionDefault", &m_connectionDefaultCheck},
                                               {"HTTPProxyUse", &m_proxyUseCheck},
                                               {"HTTPLoginUse", &m_loginUseCheck},
                                               {"HTTPPasswordUse", &m_passwordUseCheck},
                                               {"SkipDownload", &m_skipDownloadCheck}});
}

} // namespace quorbis
