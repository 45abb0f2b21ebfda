#pragma once
// The search wizard's Files page: the folder searched (shown, not changed) and the
// file filter. It may be left once the include masks are given.

#include "search/SearchCriteria.h"
#include "shell/gui/FileFilterFields.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace quorbis {

class SearchFilesPage : public QWidget {
    Q_OBJECT

public:
    explicit SearchFilesPage(QWidget *parent = nullptr);

    void SetFolder(const QString &folderPath) { m_folderEdit.setText(folderPath); }
    FileFilterFields &Filter() { return m_filter; }
    const FileFilterFields &Filter() const { return m_filter; }

    // True when the include masks are given; otherwise a warning and the focus to them.
    bool CheckInclude();
    // This page's part of the criteria, from the fields and into them.
    void ReadInto(SearchCriteria &criteria) const;
    void Show(const SearchCriteria &criteria);

    // How the settings keep an empty date box.
    static constexpr DateTime kEmptyDate = -700000;

private:
    // The filter before the folder row's widgets: they sit in its layout and must go first.
    FileFilterFields m_filter{{{"dxedtDate", "dxedtDateFrom", "dxedtDateUpto"},
                               {"dxedtSize", "dxedtSizeFrom", "dxedtSizeUpto"}}};
    QLabel m_folderLabel;
    QLineEdit m_folderEdit;
};

} // namespace quorbis
