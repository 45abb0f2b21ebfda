#pragma once
// The scan wizard's Folder page: the new folder's caption (no longer than the
// catalogue stores) and comment.

#include "catalogue/QORBDatabase.h"
#include "shell/gui/Utf8LengthValidator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace quorbis {

class ScanFolderPage : public QWidget {
    Q_OBJECT

public:
    explicit ScanFolderPage(QWidget *parent = nullptr);

    // As typed, leading blanks kept.
    QString Caption() const { return m_captionEdit.text(); }
    void SetCaption(const QString &caption) { m_captionEdit.setText(caption); }
    QString Comment() const { return m_commentEdit.toPlainText(); }
    // True when a caption is given; otherwise a warning and the focus to the field.
    bool CheckCaption();

private:
    QLabel m_captionLabel;
    QLineEdit m_captionEdit;
    Utf8LengthValidator m_captionLimit{TQORBDatabase::kNameBytes, nullptr};
    QLabel m_commentLabel;
    QPlainTextEdit m_commentEdit;
};

} // namespace quorbis
