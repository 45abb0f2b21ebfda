#pragma once
// The cover editor: the paper inserts of a compact-disc case for one folder, the
// square front and the back with its side strips, set up on four pages beside a
// live preview of the A4 sheet, printed or saved as PDF. Edits of the comment serve
// the printout only; nothing is written to the catalogue.

#include "output/CoverSheet.h"
#include "output/gui/CoverPreview.h"
#include "output/gui/DialogCoverProgress.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdint>

class QGridLayout;
class QPrinter;

namespace quorbis {

class CatalogueOwner;
class FileDialogSpec;

class TDialogCover : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString helpTopic READ HelpTopic CONSTANT)

public:
    static constexpr int kRefreshMs = 2000;

    // The defaults, then the stored settings with their pictures.
    explicit TDialogCover(QWidget *parent = nullptr);

    // Composes the folder's listing, then shows the editor modally unless that was
    // cancelled; the settings are stored in either case.
    static void Execute(CatalogueOwner &catalogue, std::int32_t folderId, QWidget *parent);

    // Reads the folder and composes its listing behind a progress dialog; false
    // when the user cancelled that.
    bool PrepareCover(CatalogueOwner &catalogue, std::int32_t folderId);
    // The folder's path, comment and name (all three titles) into the controls.
    void ShowFolder(const CoverFolder &folder);

    QString HelpTopic() const { return QStringLiteral("Folders/Cover.html"); }
    CoverSettings Settings() const;
    QString Comment() const { return m_commentEdit.toPlainText(); }
    void SaveSettings() const;

    // The sheet at the given resolution, as the preview and a printout show it.
    QImage RenderSheet(double dpiX, double dpiY) const;
    // Draws the sheet on printer's page; false when the printer cannot be started.
    bool PrintOn(QPrinter &printer) const;
    // An A4 PDF of the sheet, the margins measured from the paper's corner.
    bool SaveAsPdf(const QString &fileName) const;
    // Loads (or, for "", discards) the picture of the front (true) or the back.
    void SetPicture(bool front, const QString &path);
    void RefreshPreview();
    const CoverPreview &Preview() const { return m_preview; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The controls of the front or the back.
    struct PartControls {
        QLineEdit title;
        QSpinBox width;
        QSpinBox height;
        QLineEdit image;
        QToolButton imageLoad;
        QToolButton imageClear;
        QPushButton titleFont;
        QPushButton color;
        QComboBox content;
        QPushButton contentFont;
    };

    QWidget *MakeGeneralPage();
    QWidget *MakePartPage(PartControls &controls, const char *stem, int widthMin, int widthMax, int heightMin,
                          int heightMax);
    QWidget *MakeSidePage();
    void ShowSettings();
    void ChooseFont(CoverFont &font);
    void ChooseColor(QColor &color, QPushButton &button, const char *dialogName);
    void LoadPicture(bool front);
    void Print();
    void SavePdf();

    CoverSettings m_settings; // fonts, colours and pictures; the rest is in the controls
    RootListing m_listing;

    QTabWidget m_pages;
    QLineEdit m_folderEdit;
    QPlainTextEdit m_commentEdit;
    PartControls m_front;
    PartControls m_back;
    QLineEdit m_sideTitle;
    QSpinBox m_sideWidth;
    QPushButton m_sideTitleFont;
    QPushButton m_sideColor;
    QLabel m_previewLabel;
    CoverPreview m_preview;
    QTimer m_refresh;
    QPushButton m_printButton;
    QPushButton m_pdfButton;
    QPushButton m_cancelButton;
    FileDialogSpec *m_imageDialog = nullptr;
    FileDialogSpec *m_pdfDialog = nullptr;
};

} // namespace quorbis
