/*
 * Builds the filter panel as a grid of member widgets and translates between its controls and
 * plain values. The constructor names and captions the controls, has BuildLayout place them, then
 * connects the two choice lists to UpdateBounds, which enables or disables the bounds below them.
 * The lists start empty, so both pairs of bounds stay disabled until FillChoices has loaded the
 * language lines and a choice above 0 is made. Grid row 0 is left free for SetFolderRow, which
 * needs the grid BuildLayout made.
 */
#include "shell/gui/FileFilterFields.h"

#include "shell/gui/FormHelpers.h"

#include <QHBoxLayout>
#include <QLocale>
#include <memory>

namespace quorbis {

namespace {

constexpr int kFolderRow = 0;

// The overloads let the SetupBounds template prepare either type of field with the same call.
void SetupField(QDateEdit &edit)
{
    edit.setCalendarPopup(true);
    edit.setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    // Qt shows the special text just when the value equals the minimum, so EmptyDate must be both
    // the minimum here and the date set below.
    edit.setMinimumDate(FileFilterFields::EmptyDate());
    edit.setSpecialValueText(QStringLiteral(" ")); // the minimum shows as an empty box
    edit.setDate(FileFilterFields::EmptyDate());
}

void SetupField(QSpinBox &spin)
{
    // QSpinBox clamps to this range, so setting 5000000 leaves 4000000 in the field.
    spin.setRange(0, FileFilterFields::kMaxSizeKB);
}

} // namespace

FileFilterFields::FileFilterFields(const Names &names, QWidget *parent) : QWidget(parent)
{
    m_includeEdit.setObjectName(QStringLiteral("dxedtInclude"));
    m_includeEdit.setText(QStringLiteral("*.*"));
    SetupLabel(m_includeLabel, "lblInclude", "&Include", &m_includeEdit);
    SetupNamed(m_subfoldersCheck, "dxchckSubfolders", "S&can subfolders");
    m_subfoldersCheck.setChecked(true);
    m_excludeEdit.setObjectName(QStringLiteral("dxedtExclude"));
    SetupLabel(m_excludeLabel, "lblExclude", "&Exclude", &m_excludeEdit);
    SetupBounds(m_date, names.Date, {"lblDate", "File &date", "lblDateFrom", "&From", "lblDateUpto", "&to"});
    SetupBounds(m_size, names.Size, {"lblSize", "File &size", "lblSizeFrom", "F&rom", "lblSizeUpto", "t&o"});
    BuildLayout();
    for (QComboBox *kind : {&m_date.Kind, &m_size.Kind})
        connect(kind, &QComboBox::currentIndexChanged, this, [this] { UpdateBounds(); });
    // The lists have no lines yet, so NumberedChoice gives 0 for both and the bounds start out
    // disabled.
    UpdateBounds();
}

template <class Field>
void FileFilterFields::SetupBounds(Bounds<Field> &bounds, const BoundsNames &names, const BoundsLabels &labels)
{
    bounds.Kind.setObjectName(QString::fromLatin1(names.Kind));
    bounds.From.setObjectName(QString::fromLatin1(names.From));
    bounds.Upto.setObjectName(QString::fromLatin1(names.Upto));
    SetupField(bounds.From);
    SetupField(bounds.Upto);
    SetupLabel(bounds.KindLabel, labels.Kind, labels.KindCaption, &bounds.Kind);
    SetupLabel(bounds.FromLabel, labels.From, labels.FromCaption, &bounds.From);
    SetupLabel(bounds.UptoLabel, labels.Upto, labels.UptoCaption, &bounds.Upto);
}

// Takes two grid rows, row and row + 1. The dates at 4 fill rows 4 and 5, so the sizes have to
// start at 6.
template <class Field>
void FileFilterFields::AddBoundsRows(Bounds<Field> &bounds, int row)
{
    // The choice spans the field columns; below it "from [2] to [4]".
    m_grid->addWidget(&bounds.KindLabel, row, 0);
    m_grid->addWidget(&bounds.Kind, row, 1, 1, 4);
    m_grid->addWidget(&bounds.FromLabel, row + 1, 1, Qt::AlignRight);
    m_grid->addWidget(&bounds.From, row + 1, 2);
    m_grid->addWidget(&bounds.UptoLabel, row + 1, 3, Qt::AlignRight);
    m_grid->addWidget(&bounds.Upto, row + 1, 4);
}

template <class Field>
void FileFilterFields::EnableBounds(Bounds<Field> &bounds)
{
    const bool on = NumberedChoice(bounds.Kind) > 0;
    for (QWidget *widget : {static_cast<QWidget *>(&bounds.FromLabel), static_cast<QWidget *>(&bounds.From),
                            static_cast<QWidget *>(&bounds.UptoLabel), static_cast<QWidget *>(&bounds.Upto)})
        widget->setEnabled(on);
}

void FileFilterFields::BuildLayout()
{
    // Labels in column 0; the fields span columns 1 to 4.
    auto grid = std::make_unique<QGridLayout>();
    // The raw pointer is kept for later additions; setLayout takes over the ownership that release
    // gives up.
    m_grid = grid.get();
    setLayout(grid.release());
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->addWidget(&m_includeLabel, 1, 0);
    m_grid->addWidget(&m_includeEdit, 1, 1, 1, 4);
    m_grid->addWidget(&m_subfoldersCheck, 2, 1, 1, 4);
    m_grid->addWidget(&m_excludeLabel, 3, 0);
    m_grid->addWidget(&m_excludeEdit, 3, 1, 1, 4);
    AddBoundsRows(m_date, 4);
    AddBoundsRows(m_size, 6);
    // The two bound fields share spare width equally, while the label columns keep the width they
    // need.
    m_grid->setColumnStretch(2, 1);
    m_grid->setColumnStretch(4, 1);
}

void FileFilterFields::SetFolderRow(QLabel &label, QWidget &field, QWidget *button)
{
    m_grid->addWidget(&label, kFolderRow, 0);
    if (!button) {
        m_grid->addWidget(&field, kFolderRow, 1, 1, 4);
        return;
    }
    auto row = std::make_unique<QHBoxLayout>();
    // With stretch 1 the field takes the spare width and the button keeps its own size.
    row->addWidget(&field, 1);
    row->addWidget(button);
    m_grid->addLayout(row.release(), kFolderRow, 1, 1, 4);
}

bool FileFilterFields::FillChoices()
{
    // A date list of the wrong length ends the test before the size list is looked up.
    const bool filled = FillNumberedChoices(m_date.Kind, "lstFileDate", kDateKinds)
                        && FillNumberedChoices(m_size.Kind, "lstFileSize", kSizeKinds);
    // Brings the enabled state in line with the lists whether or not they were filled.
    UpdateBounds();
    return filled;
}

void FileFilterFields::UpdateBounds()
{
    EnableBounds(m_date);
    EnableBounds(m_size);
}

int FileFilterFields::DateKind() const
{
    return NumberedChoice(m_date.Kind);
}

void FileFilterFields::SetDateKind(int kind)
{
    // A changed index emits currentIndexChanged, so the bounds are enabled or disabled without a
    // further call here.
    SetNumberedChoice(m_date.Kind, kind);
}

int FileFilterFields::SizeKind() const
{
    return NumberedChoice(m_size.Kind);
}

void FileFilterFields::SetSizeKind(int kind)
{
    SetNumberedChoice(m_size.Kind, kind);
}

QDate FileFilterFields::DateOf(const QDateEdit &edit)
{
    // 30 December 1899 comes back as a null date, 31 December 1899 as itself.
    return edit.date() <= EmptyDate() ? QDate() : edit.date();
}

void FileFilterFields::SetDate(QDateEdit &edit, QDate date)
{
    // A null date, or one such as 29 December 1899, becomes EmptyDate, which DateOf later reads
    // back as null.
    edit.setDate(date.isValid() && date > EmptyDate() ? date : EmptyDate());
}

} // namespace quorbis
