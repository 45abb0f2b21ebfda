#pragma once
// The scan wizard's page before the audio disc description is asked for: the
// Internet connection to use, or Skip. The explicit settings count only while the
// predefined ones are off.

#include "scanning/cddb/CddbLookup.h"
#include "scanning/gui/StoredControls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace quorbis {

class ScanDownloadPage : public QWidget {
    Q_OBJECT

public:
    explicit ScanDownloadPage(QWidget *parent = nullptr);

    // The stored server with this page's connection settings.
    CddbConnection Connection() const;
    bool SkipDownload() const { return m_skipDownloadCheck.isChecked(); }
    // Kept in the desktop keyring, not with the stored controls.
    QLineEdit &Password() { return m_passwordNameEdit; }
    void ListStored(StoredControls &stored);

private:
    void UpdateEnabled();

    QLabel m_downloadFoundLabel;
    QLabel m_downloadSettingsLabel;
    QCheckBox m_connectionDefaultCheck;
    QCheckBox m_proxyUseCheck;
    QLineEdit m_proxyNameEdit;
    QCheckBox m_loginUseCheck;
    QLineEdit m_loginNameEdit;
    QCheckBox m_passwordUseCheck;
    QLineEdit m_passwordNameEdit;
    QCheckBox m_skipDownloadCheck;
};

} // namespace quorbis
