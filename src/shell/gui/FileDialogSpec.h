#pragma once
// A window's settings for one file dialog (title, filter, default extension), kept
// as a named child object so that the language file can address it like a control
// ("dlgDatabaseOpen.Title"). The window applies it to a QFileDialog when it opens one.

#include <QObject>
#include <QString>
#include <QStringList>

class QFileDialog;

namespace quorbis {

class FileDialogSpec : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ Title WRITE SetTitle)
    Q_PROPERTY(QString filter READ Filter WRITE SetFilter)
    Q_PROPERTY(QString defaultExt READ DefaultExt WRITE SetDefaultExt)

public:
    FileDialogSpec(const QString &name, QObject *owner);

    QString Title() const { return m_title; }
    void SetTitle(const QString &title) { m_title = title; }
    // Pairs of description and patterns separated by "|", patterns by ";":
    // "Databases (*.qrb)|*.qrb|All files (*.*)|*.*".
    QString Filter() const { return m_filter; }
    void SetFilter(const QString &filter) { m_filter = filter; }
    QString DefaultExt() const { return m_defaultExt; }
    void SetDefaultExt(const QString &ext) { m_defaultExt = ext; }

    // The filter as Qt's name filters: "Databases (*.qrb)", "All files (*)".
    QStringList NameFilters() const;
    // Sets the dialog's title, name filters and default suffix.
    void ApplyTo(QFileDialog &dialog) const;

private:
    QString m_title;
    QString m_filter;
    QString m_defaultExt;
};

} // namespace quorbis
