#pragma once
// The "Produce report" wizard: the report type (with its subfolders and exact
// values, when asked for), the output file of that type, and the outcome. By default
// the rows and cells are the caller's (the Files list as shown); with subfolders or
// exact values they are read from the catalogue, as is the HTML heading, the
// folder's path.

#include "output/ReportWriter.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QStackedWidget>
#include <array>
#include <cstdint>

class QLineEdit;
class QRadioButton;

namespace quorbis {

class CatalogueOwner;
class FileDialogSpec;

class TDialogReport : public QDialog {
    Q_OBJECT
    Q_PROPERTY(QString helpTopic READ HelpTopic CONSTANT)

public:
    enum Page { PageType, PageHtml, PageXml, PageText, PageDone, PageError };

    TDialogReport(CatalogueOwner &catalogue, std::int32_t folderId, ReportTable table, QWidget *parent);

    // Runs the wizard modally; true when it ended with OK.
    static bool Execute(CatalogueOwner &catalogue, std::int32_t folderId, ReportTable table, QWidget *parent);

    QString HelpTopic() const { return QStringLiteral("Folders/Report.html"); }
    int CurrentPage() const { return m_pages.currentIndex(); }

private:
    // The controls of one output page (HTML, XML, text).
    struct OutputPage {
        QLineEdit *file = nullptr;
        QCheckBox *open = nullptr;
        FileDialogSpec *dialog = nullptr;
    };

    QWidget *MakeTypePage();
    QWidget *MakeOutputPage(int index, const char *suffix, bool openByDefault);
    QWidget *MakeMessagePage(const char *panel, const char *label);
    void ShowPage(int page);
    void Browse(int index);
    void Next();
    void Write(int index, const QString &heading, const ReportTable &table);

    CatalogueOwner &m_catalogue;
    std::int32_t m_folderId;
    ReportTable m_table;
    QStackedWidget m_pages;
    std::array<QRadioButton *, 3> m_types{};
    QCheckBox m_subfolders;
    QCheckBox m_exact;
    QCheckBox m_health;
    std::array<OutputPage, 3> m_outputs{};
    QPushButton m_back;
    QPushButton m_next;
    QPushButton m_ok;
    QPushButton m_cancel;
    bool m_writing = false;
};

} // namespace quorbis
