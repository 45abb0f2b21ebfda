#include "scanning/gui/ScanProcessPage.h"

#include "scanning/engine/VolumeScan.h"
#include "shell/gui/FormHelpers.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include <memory>

namespace quorbis {

namespace {

constexpr int kCacheLimitKB = 32000;

} // namespace

ScanProcessPage::ScanProcessPage(QWidget *parent) : QWidget(parent)
{
    const std::pair<QCheckBox *, std::pair<const char *, const char *>> checks[] = {
        {&m_scanArchivesCheck, {"dxchckScanArchives", "Scan &archives"}},
        {&m_scanExecutivesCheck, {"dxchckScanExecutives", "Scan &executable files information"}},
        {&m_scanHypertextCheck, {"dxchckScanHypertext", "Scan &hypertext files information"}},
        {&m_scanAudiodiskCheck, {"dxchckScanAudiodisk", "Scan a&udio-cd track information"}},
        {&m_scanImagesCheck, {"dxchckScanImages", "Scan &image files information"}},
        {&m_scanAudioCheck, {"dxchckScanAudio", "Scan a&udio files information"}},
        {&m_scanAdobePDFCheck, {"dxchckScanAdobePDF", "Scan &PDF files information"}},
        {&m_scanDocumentsCheck, {"dxchckScanDocuments", "Scan &DOC files information"}},
        {&m_cacheImagesCheck, {"dxchckCacheImages", "Make image previe&ws"}},
        {&m_cacheAudioCheck, {"dxchckCacheAudio", "Make audio pre&views (slows scanning process a lot)"}},
        {&m_cacheTextCheck, {"dxchckCacheText", "Cache text &files"}}};
    auto grid = std::make_unique<QGridLayout>();
    int index = 0;
    for (const auto &[check, names] : checks) {
        SetupNamed(*check, names.first, names.second);
        check->setChecked(check != &m_cacheAudioCheck);
        // Two columns of extractors, then the attachments one per row.
        if (index < 8)
            grid->addWidget(check, index % 4, index / 4);
        else
            grid->addWidget(check, index - 4 + 1, 0, 1, 2);
        ++index;
    }
    grid->setRowMinimumHeight(4, 8);
    m_cacheMasksEdit.setObjectName(QStringLiteral("dxedtCacheMasks"));
    m_cacheMasksEdit.setText(QStringLiteral("*.txt, *.inf, *.nfo, file_id.diz, descript.ion, files.bbs"));
    SetupLabel(m_cacheMasksLabel, "lblCacheMasks", "File ma&sks", &m_cacheMasksEdit);
    m_cacheLimitSpin.setObjectName(QStringLiteral("dxspnCacheLimit"));
    m_cacheLimitSpin.setRange(0, kCacheLimitKB);
    m_cacheLimitSpin.setValue(4);
    SetupLabel(m_cacheLimitLabel, "lblCacheLimit", "Si&ze limit (KB)", &m_cacheLimitSpin);
    SetupNamed(m_cacheLimitCutCheck, "dxchckCacheLimitCut", "Cut files if size e&xceeds limit");
    m_cacheLimitCutCheck.setChecked(true);
    auto cache = std::make_unique<QGridLayout>();
    cache->setContentsMargins(24, 0, 0, 0);
    cache->addWidget(&m_cacheMasksLabel, 0, 0);
    cache->addWidget(&m_cacheMasksEdit, 0, 1, 1, 2);
    cache->addWidget(&m_cacheLimitLabel, 1, 0);
    cache->addWidget(&m_cacheLimitSpin, 1, 1);
    cache->addWidget(&m_cacheLimitCutCheck, 1, 2);
    cache->setColumnStretch(2, 1);
    SetupNamed(m_checksumsCheck, "chkChecksums", "Compute chec&ksums");

    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(grid.release());
    layout->addLayout(cache.release());
    layout->addSpacing(8);
    layout->addWidget(&m_checksumsCheck);
    layout->addStretch(1);
    setLayout(layout.release());
}

void ScanProcessPage::ApplyTo(ScanSettings &settings) const
{
    settings.CacheField = m_cacheMasksEdit.text();
    settings.ScanArchives = m_scanArchivesCheck.isChecked();
    settings.ScanAudio = m_scanAudioCheck.isChecked();
    settings.ScanImages = m_scanImagesCheck.isChecked();
    settings.ScanHypertext = m_scanHypertextCheck.isChecked();
    settings.ScanExecutives = m_scanExecutivesCheck.isChecked();
    settings.ScanAdobePDF = m_scanAdobePDFCheck.isChecked();
    settings.ScanDocuments = m_scanDocumentsCheck.isChecked();
    settings.ScanAudiodisk = m_scanAudiodiskCheck.isChecked();
    settings.CacheImages = m_cacheImagesCheck.isChecked();
    settings.CacheAudio = m_cacheAudioCheck.isChecked();
    settings.CacheText = m_cacheTextCheck.isChecked();
    settings.CacheLimitCut = m_cacheLimitCutCheck.isChecked();
    settings.CacheLimitKB = m_cacheLimitSpin.value();
    settings.ComputeChecksums = m_checksumsCheck.isChecked();
}

void ScanProcessPage::ListStored(StoredControls &stored)
{
    stored.texts.insert(stored.texts.end(), {{"CacheMasks", &m_cacheMasksEdit}});
    stored.checks.insert(stored.checks.end(), {{"ScanArchives", &m_scanArchivesCheck},
                                               {"ScanExecutives", &m_scanExecutivesCheck},
                                               {"ScanHypertext", &m_scanHypertextCheck},
                                               {"ScanAudiodisk", &m_scanAudiodiskCheck},
                                               {"ScanAudio", &m_scanAudioCheck},
                                               {"ScanImages", &m_scanImagesCheck},
                                               {"ScanAdobePDF", &m_scanAdobePDFCheck},
                                               {"ScanDocuments", &m_scanDocumentsCheck},
                                               {"CacheImages", &m_cacheImagesCheck},
                                               {"CacheAudio", &m_cacheAudioCheck},
                                               {"CacheText", &m_cacheTextCheck},
                                               {"CacheLimitCut", &m_cacheLimitCutCheck},
                                               {"ComputeChecksums", &m_checksumsCheck}});
    stored.spins.insert(stored.spins.end(), {{"CacheLimit", &m_cacheLimitSpin}});
}

} // namespace quorbis
