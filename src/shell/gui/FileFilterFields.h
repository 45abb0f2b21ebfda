#pragma once
// The file filter of the scan and the search wizards: include and exclude masks,
// whether subfolders count, and the file date and size bounds, each with the
// choice of what they apply to. The controls keep the object names the windows'
// language sections and the stored settings know them by.

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

namespace quorbis {

class FileFilterFields : public QWidget {
    Q_OBJECT

public:
    // The object names of a choice and its bounds, named differently in the two wizards.
    struct BoundsNames {
        const char *Kind;
        const char *From;
        const char *Upto;
    };
    struct Names {
        BoundsNames Date;
        BoundsNames Size;
    };
    static constexpr int kMaxSizeKB = 4000000;
    static constexpr int kDateKinds = 4; // lines of the language list lstFileDate
    static constexpr int kSizeKinds = 2; // lines of lstFileSize

    explicit FileFilterFields(const Names &names, QWidget *parent = nullptr);

    // The row above the masks for the folder the filter applies to, in the same
    // label column; button (if any) stands right of field. The widgets must be
    // destroyed before this one.
    void SetFolderRow(QLabel &label, QWidget &field, QWidget *button = nullptr);
    // The date and size choices from the language lists; false (lists left empty)
    // when the language file has another number of lines, as the stored values
    // are the lines' numbers.
    bool FillChoices();

    QLineEdit &Include() { return m_includeEdit; }
    QCheckBox &Subfolders() { return m_subfoldersCheck; }
    QLineEdit &Exclude() { return m_excludeEdit; }
    QSpinBox &SizeFrom() { return m_size.From; }
    QSpinBox &SizeUpto() { return m_size.Upto; }
    const QLineEdit &Include() const { return m_includeEdit; }
    const QCheckBox &Subfolders() const { return m_subfoldersCheck; }
    const QLineEdit &Exclude() const { return m_excludeEdit; }
    const QSpinBox &SizeFrom() const { return m_size.From; }
    const QSpinBox &SizeUpto() const { return m_size.Upto; }

    // The chosen line's number (0: no bound); a value not in the list is ignored.
    int DateKind() const;
    void SetDateKind(int kind);
    int SizeKind() const;
    void SetSizeKind(int kind);
    // A day, or a null date for an empty box; a null or earlier date empties it.
    QDate DateFrom() const { return DateOf(m_date.From); }
    QDate DateUpto() const { return DateOf(m_date.Upto); }
    void SetDateFrom(QDate date) { SetDate(m_date.From, date); }
    void SetDateUpto(QDate date) { SetDate(m_date.Upto, date); }

    // An empty box holds this day (date-time 0) and shows nothing.
    static QDate EmptyDate() { return QDate(1899, 12, 30); }

private:
    // A choice of what a bound applies to, with its two bounds below it; the bounds
    // only count once a choice other than the first is made.
    template <class Field>
    struct Bounds {
        QLabel KindLabel;
        QComboBox Kind;
        QLabel FromLabel;
        Field From;
        QLabel UptoLabel;
        Field Upto;
    };
    // The object names and English captions of one Bounds' labels.
    struct BoundsLabels {
        const char *Kind, *KindCaption;
        const char *From, *FromCaption;
        const char *Upto, *UptoCaption;
    };

    template <class Field>
    static void SetupBounds(Bounds<Field> &bounds, const BoundsNames &names, const BoundsLabels &labels);
    template <class Field>
    void AddBoundsRows(Bounds<Field> &bounds, int row);
    template <class Field>
    static void EnableBounds(Bounds<Field> &bounds);
    static QDate DateOf(const QDateEdit &edit);
    static void SetDate(QDateEdit &edit, QDate date);
    void BuildLayout();
    void UpdateBounds();

    QGridLayout *m_grid = nullptr; // owned by this widget
    QLabel m_includeLabel;
    QLineEdit m_includeEdit;
    QCheckBox m_subfoldersCheck;
    QLabel m_excludeLabel;
    QLineEdit m_excludeEdit;
    Bounds<QDateEdit> m_date;
    Bounds<QSpinBox> m_size;
};

} // namespace quorbis
