/*
 * Moves the file part of the search criteria between the filter's widgets and a SearchCriteria:
 * Show fills the widgets, ReadInto takes them back, and CheckInclude refuses a page without
 * include masks. Dates go through DayOf and DateOf on the way, which work in whole days and have a
 * marker for an empty box.
 */
#include "search/gui/SearchFilesPage.h"

#include "shell/gui/FormHelpers.h"

#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace quorbis {

namespace {

// A date box's day as a date-time: midnight, or the empty value for an empty box.
DateTime DateOf(QDate date)
{
    // The marker is negative, and DayOf takes any value not above 0 as empty, so an empty box
    // stays empty through ReadInto and Show.
    return date.isValid() ? QDateTimeToDateTime(QDateTime(date, QTime(0, 0))) : SearchFilesPage::kEmptyDate;
}

QDate DayOf(DateTime value)
{
    // A time of day in the value is lost here: after Show, ReadInto gives that day's midnight.
    const QDateTime moment = value > 0 ? DateTimeToQDateTime(value) : QDateTime();
    return moment.isValid() ? moment.date() : QDate();
}

} // namespace

SearchFilesPage::SearchFilesPage(QWidget *parent) : QWidget(parent)
{
    SetupReadOnly(m_folderEdit, "dxedtFolder");
    m_folderEdit.setMinimumWidth(300);
    SetupLabel(m_folderLabel, "lblFolder", "&Folder", &m_folderEdit);
    m_filter.SetFolderRow(m_folderLabel, m_folderEdit);
    auto layout = std::make_unique<QVBoxLayout>();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&m_filter);
    layout->addStretch(1);
    // The widget owns the layout from here on; until then the unique_ptr frees it if a step
    // throws.
    setLayout(layout.release());
}

bool SearchFilesPage::CheckInclude()
{
    // Masks made of blanks alone count as missing, though ReadInto copies the text untrimmed.
    if (!m_filter.Include().text().trimmed().isEmpty())
        return true;
    WarnAbout(m_filter.Include(), "msgEmptyInclude");
    return false;
}

void SearchFilesPage::ReadInto(SearchCriteria &criteria) const
{
    criteria.Include = m_filter.Include().text();
    criteria.Exclude = m_filter.Exclude().text();
    criteria.ScanSubfolders = m_filter.Subfolders().isChecked();
    criteria.FileDate = m_filter.DateKind();
    criteria.DateFrom = DateOf(m_filter.DateFrom());
    criteria.DateUpto = DateOf(m_filter.DateUpto());
    criteria.FileSize = m_filter.SizeKind();
    criteria.SizeFrom = m_filter.SizeFrom().value();
    criteria.SizeUpto = m_filter.SizeUpto().value();
}

void SearchFilesPage::Show(const SearchCriteria &criteria)
{
    m_filter.Include().setText(criteria.Include);
    m_filter.Exclude().setText(criteria.Exclude);
    m_filter.Subfolders().setChecked(criteria.ScanSubfolders);
    m_filter.SetDateKind(criteria.FileDate);
    m_filter.SetDateFrom(DayOf(criteria.DateFrom));
    m_filter.SetDateUpto(DayOf(criteria.DateUpto));
    m_filter.SetSizeKind(criteria.FileSize);
    // Rounded to the nearest whole number, halves away from zero: 2.5 would show as 3, and
    // ReadInto would then return 3.
    m_filter.SizeFrom().setValue(static_cast<int>(std::lround(criteria.SizeFrom)));
    m_filter.SizeUpto().setValue(static_cast<int>(std::lround(criteria.SizeUpto)));
}

} // namespace quorbis
