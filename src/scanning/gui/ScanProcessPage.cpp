/*
 * Builds the controls that choose what a scan extracts, caches and checksums, and the code pages
 * of old texts. The choices leave by two routes: ApplyTo copies the current state into a
 * ScanSettings for a run, and ListStored hands out pointers to the same controls under the names
 * their values are kept by. The code pages take only the second route. An option meant to be both
 * used and remembered therefore needs its control set up in the constructor and a line in each of
 * the two methods.
 */
#include "scanning/gui/ScanProcessPage.h"

#include "scanning/engine/VolumeScan.h"
#include "shell/gui/FormHelpers.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include <memory>

namespace quorbis {

namespace {

// Upper end of the size limit's range. A spin box clamps what it is given, so a larger value set
// on it becomes 32000.
constexpr int kCacheLimitKB = 32000;

// One row of a code page list. Both strings must stay within Latin-1, as FillCodePages converts
// them from it.
struct CodePage {
    const char *caption;
    const char *name; // as iconv knows it; "" for the program's default
};

// ID3v1 tags were written in the player's single-byte code page.
constexpr CodePage kTagCodePages[] = {
    {"ISO-8859-1 (Western)", "ISO-8859-1"},      {"Windows-1252 (Western)", "CP1252"},
    {"Windows-1250 (Central European)", "CP1250"}, {"Windows-1251 (Cyrillic)", "CP1251"},
    {"KOI8-R (Russian)", "KOI8-R"},              {"Windows-1253 (Greek)", "CP1253"},
    {"Windows-1254 (Turkish)", "CP1254"},        {"Shift_JIS (Japanese)", "SHIFT_JIS"},
    {"GBK (Chinese)", "GBK"},                     {"EUC-KR (Korean)", "EUC-KR"}};

// Archive names were written in the DOS code page of the archiver's system.
constexpr CodePage kArchiveCodePages[] = {
    {"By the interface language (CP437, CP866)", ""}, {"CP437 (DOS, US)", "CP437"},
    {"CP850 (DOS, Western)", "CP850"},                {"CP852 (DOS, Central European)", "CP852"},
    {"CP866 (DOS, Russian)", "CP866"},                {"Windows-1251 (Cyrillic)", "CP1251"},
    {"Windows-1252 (Western)", "CP1252"},             {"Shift_JIS (Japanese)", "SHIFT_JIS"},
    {"GBK (Chinese)", "GBK"}};

// Shows the caption and keeps the iconv name as the item's data. Since StoredControls keeps a
// choice by its data, a caption can be reworded without losing choices already kept. The first row
// of the array becomes the current item of an empty list, so the order of the rows also sets the
// default: ISO-8859-1 for tags, the interface language for archives.
template <std::size_t N>
void FillCodePages(QComboBox &list, const CodePage (&pages)[N])
{
    for (const CodePage &page : pages)
        list.addItem(QString::fromLatin1(page.caption), QString::fromLatin1(page.name));
}

} // namespace

ScanProcessPage::ScanProcessPage(QWidget *parent) : QWidget(parent)
{
    // The order here is the order on the page: the loop below takes the first eight as extractors
    // and the rest as attachments, so adding an extractor means changing the 8 and the row
    // arithmetic too.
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
    // Each layout stays in a unique_ptr until another layout or the page takes it through
    // release(), so an exception on the way frees it.
    auto grid = std::make_unique<QGridLayout>();
    // Traced: index 5 (audio files) goes to row 1, column 1; index 8 (image previews) goes to row
    // 5 and spans both columns. Row 4 is left empty between the groups.
    int index = 0;
    for (const auto &[check, names] : checks) {
        SetupNamed(*check, names.first, names.second);
        // Everything starts switched on except audio previews, the one choice whose caption warns
        // of a slow scan.
        check->setChecked(check != &m_cacheAudioCheck);
        // Two columns of extractors, then the attachments one per row.
        if (index < 8)
            grid->addWidget(check, index % 4, index / 4);
        else
            grid->addWidget(check, index - 4 + 1, 0, 1, 2);
        ++index;
    }
    // Without a minimum height the empty row 4 would collapse and the two groups would run
    // together.
    grid->setRowMinimumHeight(4, 8);
    m_cacheMasksEdit.setObjectName(QStringLiteral("dxedtCacheMasks"));
    m_cacheMasksEdit.setText(QStringLiteral("*.txt, *.inf, *.nfo, file_id.diz, descript.ion, files.bbs"));
    SetupLabel(m_cacheMasksLabel, "lblCacheMasks", "File ma&sks", &m_cacheMasksEdit);
    m_cacheLimitSpin.setObjectName(QStringLiteral("dxspnCacheLimit"));
    // The range comes before the value: a new spin box accepts 0 to 99 and clamps setValue to
    // that, so a default above 99 would be cut if set first.
    m_cacheLimitSpin.setRange(0, kCacheLimitKB);
    m_cacheLimitSpin.setValue(4);
    SetupLabel(m_cacheLimitLabel, "lblCacheLimit", "Si&ze limit (KB)", &m_cacheLimitSpin);
    SetupNamed(m_cacheLimitCutCheck, "dxchckCacheLimitCut", "Cut files if size e&xceeds limit");
    m_cacheLimitCutCheck.setChecked(true);
    auto cache = std::make_unique<QGridLayout>();
    // The left margin indents these fields beneath "Cache text files", the last box of the grid
    // above, to show that they belong to it.
    cache->setContentsMargins(24, 0, 0, 0);
    cache->addWidget(&m_cacheMasksLabel, 0, 0);
    cache->addWidget(&m_cacheMasksEdit, 0, 1, 1, 2);
    cache->addWidget(&m_cacheLimitLabel, 1, 0);
    cache->addWidget(&m_cacheLimitSpin, 1, 1);
    cache->addWidget(&m_cacheLimitCutCheck, 1, 2);
    // Column 2 takes the spare width. The masks field spans into it and grows with the page, while
    // the spin box keeps its own width.
    cache->setColumnStretch(2, 1);
    // Not checked here, so checksums start switched off.
    SetupNamed(m_checksumsCheck, "chkChecksums", "Compute chec&ksums");
    m_id3CodePageList.setObjectName(QStringLiteral("cmbId3CodePage"));
    FillCodePages(m_id3CodePageList, kTagCodePages);
    SetupLabel(m_id3CodePageLabel, "lblId3CodePage", "Te&xt of ID3v1 tags", &m_id3CodePageList);
    m_archiveCodePageList.setObjectName(QStringLiteral("cmbArchiveCodePage"));
    FillCodePages(m_archiveCodePageList, kArchiveCodePages);
    SetupLabel(m_archiveCodePageLabel, "lblArchiveCodePage", "Names in ol&d archives", &m_archiveCodePageList);
    auto codePages = std::make_unique<QGridLayout>();
    codePages->addWidget(&m_id3CodePageLabel, 0, 0);
    codePages->addWidget(&m_id3CodePageList, 0, 1);
    codePages->addWidget(&m_archiveCodePageLabel, 1, 0);
    codePages->addWidget(&m_archiveCodePageList, 1, 1);
    // Column 2 holds nothing and only absorbs the spare width, which keeps both lists at their
    // natural size beside their labels.
    codePages->setColumnStretch(2, 1);

    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(grid.release());
    layout->addLayout(cache.release());
    layout->addSpacing(8);
    layout->addWidget(&m_checksumsCheck);
    layout->addSpacing(8);
    layout->addLayout(codePages.release());
    layout->addStretch(1);
    // The page becomes the parent of widgets that are also its members. They are not deleted
    // twice: members are destroyed before QWidget's destructor deletes the remaining children, and
    // a destroyed child first leaves its parent.
    setLayout(layout.release());
}

// Reads the controls at the moment of the call, so later changes on the page do not reach settings
// until it is called again. Fields not named here keep the values they came with.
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

// Appends to the lists, leaving what other pages have put there. The pointers do not own the
// controls and are valid only while this page lives. A second call with the same lists would enter
// each control twice.
void ScanProcessPage::ListStored(StoredControls &stored)
{
    // The names are those the values are kept under and need not match the fields of ScanSettings:
    // CacheMasks fills CacheField, and CacheLimit fills CacheLimitKB. Changing a name here cuts
    // the control off from values kept under the old one.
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
    // The readers take these from the settings as the scan runs.
    stored.choices.insert(stored.choices.end(),
                          {{"ID3v1CodePage", &m_id3CodePageList}, {"ArchiveCodePage", &m_archiveCodePageList}});
}

} // namespace quorbis
