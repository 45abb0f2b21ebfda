#pragma once
// The scan wizard's first page: a volume filled by scanning, or a virtual folder
// that only groups other folders.

#include <QLabel>
#include <QRadioButton>
#include <QWidget>

namespace quorbis {

class ScanChoosePage : public QWidget {
    Q_OBJECT

public:
    explicit ScanChoosePage(QWidget *parent = nullptr);

    bool VirtualFolder() const { return m_folderRadio.isChecked(); }
    void SetVirtualFolder(bool virtualFolder);

private:
    QRadioButton m_volumeRadio;
    QRadioButton m_folderRadio;
    QLabel m_volumeLabel;
    QLabel m_folderLabel;
};

} // namespace quorbis
