#pragma once
// The scan wizard's Process files page: which extractors run on every file, what
// the scan keeps as previews and text caches, whether it computes checksums, and the
// code pages of the texts that do not say their own (ID3v1 tags, archive names).

#include "scanning/gui/StoredControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

namespace quorbis {

struct ScanSettings;

class ScanProcessPage : public QWidget {
    Q_OBJECT

public:
    explicit ScanProcessPage(QWidget *parent = nullptr);

    // The switches and the text cache's masks and limit into settings.
    void ApplyTo(ScanSettings &settings) const;
    bool ReadsAudioDiscs() const { return m_scanAudiodiskCheck.isChecked(); }
    void ListStored(StoredControls &stored);

private:
    QCheckBox m_scanArchivesCheck;
    QCheckBox m_scanExecutivesCheck;
    QCheckBox m_scanHypertextCheck;
    QCheckBox m_scanAudiodiskCheck;
    QCheckBox m_scanImagesCheck;
    QCheckBox m_scanAudioCheck;
    QCheckBox m_scanAdobePDFCheck;
    QCheckBox m_scanDocumentsCheck;
    QCheckBox m_cacheImagesCheck;
    QCheckBox m_cacheAudioCheck;
    QCheckBox m_cacheTextCheck;
    QLabel m_cacheMasksLabel;
    QLineEdit m_cacheMasksEdit;
    QLabel m_cacheLimitLabel;
    QSpinBox m_cacheLimitSpin;
    QCheckBox m_cacheLimitCutCheck;
    QCheckBox m_checksumsCheck;
    QLabel m_id3CodePageLabel;
    QComboBox m_id3CodePageList;
    QLabel m_archiveCodePageLabel;
    QComboBox m_archiveCodePageList;
};

} // namespace quorbis
