/*
 * Builds the wizard page for the attachment, content and limit options and copies their values
 * between the widgets and a SearchCriteria. The widgets are the page's only state: Show overwrites
 * them and ReadInto takes what they hold at that moment. The constructor leaves the attachment
 * list empty, as FillChoices fills it in a separate call.
 */
#include "search/gui/SearchAdvancedPage.h"

#include "shell/gui/FormHelpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <cmath>
#include <memory>

namespace quorbis {

SearchAdvancedPage::SearchAdvancedPage(QWidget *parent) : QWidget(parent)
{
    m_attachList.setObjectName(QStringLiteral("dxedtAttach"));
    m_contentEdit.setObjectName(QStringLiteral("dxedtContent"));
    SetupNamed(m_matchCaseCheck, "dxchckMatchCase", "Match case");
    SetupNamed(m_wholeWordCheck, "dxchckWholeWord", "Whole word");
    m_limitEdit.setObjectName(QStringLiteral("dxedtSearchLimit"));
    // The range must precede the value: a new spin box ends at 99 and would cut 500 down to that.
    m_limitEdit.setRange(10, 10000);
    m_limitEdit.setValue(500);
    SetupNamed(m_accumulateCheck, "dxchckAccumulate", "A&ccumulate search results");
    SetupLabel(m_attachLabel, "lblAttach", "&Attach", &m_attachList);
    SetupLabel(m_contentLabel, "lblContent", "Con&tent", &m_contentEdit);
    SetupLabel(m_limitLabel, "lblSearchLimit", "Files &limit", &m_limitEdit);

    auto grid = std::make_unique<QGridLayout>();
    grid->setContentsMargins(0, 0, 0, 0);
    auto checks = std::make_unique<QHBoxLayout>();
    checks->addWidget(&m_matchCaseCheck);
    checks->addWidget(&m_wholeWordCheck);
    checks->addStretch(1);
    grid->addWidget(&m_attachLabel, 0, 0);
    grid->addWidget(&m_attachList, 0, 1);
    grid->addWidget(&m_contentLabel, 1, 0);
    grid->addWidget(&m_contentEdit, 1, 1);
    grid->addLayout(checks.release(), 2, 1);
    grid->addWidget(&m_limitLabel, 3, 0);
    grid->addWidget(&m_limitEdit, 3, 1, Qt::AlignLeft);
    grid->addWidget(&m_accumulateCheck, 4, 1);
    grid->setColumnStretch(1, 1);
    // The empty row 5 takes the spare height and keeps the fields together at the top.
    grid->setRowStretch(5, 1);
    setLayout(grid.release());
}

bool SearchAdvancedPage::FillChoices()
{
    return FillNumberedChoices(m_attachList, "lstFileAttach", kAttachKinds);
}

// Sets just these six members and leaves the rest of criteria as it was, so other pages can fill
// the same object.
void SearchAdvancedPage::ReadInto(SearchCriteria &criteria) const
{
    criteria.Attach = NumberedChoice(m_attachList);
    criteria.Content = m_contentEdit.text();
    criteria.MatchCase = m_matchCaseCheck.isChecked();
    criteria.WholeWord = m_wholeWordCheck.isChecked();
    criteria.Limit = m_limitEdit.value();
    criteria.Accumulate = m_accumulateCheck.isChecked();
}

void SearchAdvancedPage::Show(const SearchCriteria &criteria)
{
    SetNumberedChoice(m_attachList, criteria.Attach);
    m_contentEdit.setText(criteria.Content);
    m_matchCaseCheck.setChecked(criteria.MatchCase);
    m_wholeWordCheck.setChecked(criteria.WholeWord);
    // The limit is rounded to a whole number, then held to the spin box's range: 249.6 shows as
    // 250, 5 as 10 and 20000 as 10000. A later ReadInto returns the adjusted number, not the one
    // passed in here.
    m_limitEdit.setValue(static_cast<int>(std::lround(criteria.Limit)));
    m_accumulateCheck.setChecked(criteria.Accumulate);
}

} // namespace quorbis
