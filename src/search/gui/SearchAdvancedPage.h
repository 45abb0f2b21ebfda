#pragma once
// The search wizard's Advanced page: the attachment kind, the content searched for
// with its match options, the hit limit and whether earlier hits stay.

#include "search/SearchCriteria.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

namespace quorbis {

class SearchAdvancedPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kAttachKinds = 5; // lines of the language list lstFileAttach

    explicit SearchAdvancedPage(QWidget *parent = nullptr);

    // The attachment kinds from the language list; false (list left empty) when it
    // has another number of lines, as the stored value is the line's number.
    bool FillChoices();
    // This page's part of the criteria, from the fields and into them.
    void ReadInto(SearchCriteria &criteria) const;
    void Show(const SearchCriteria &criteria);
    void SetContent(const QString &content) { m_contentEdit.setText(content); }
    void FocusContent() { m_contentEdit.setFocus(); }

private:
    QLabel m_attachLabel;
    QComboBox m_attachList;
    QLabel m_contentLabel;
    QLineEdit m_contentEdit;
    QCheckBox m_matchCaseCheck;
    QCheckBox m_wholeWordCheck;
    QLabel m_limitLabel;
    QSpinBox m_limitEdit;
    QCheckBox m_accumulateCheck;
};

} // namespace quorbis
