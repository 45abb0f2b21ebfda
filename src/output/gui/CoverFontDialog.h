#pragma once
// The font of one part of a cover: face, size and style among the scalable fonts,
// with underline and strike-out, and its colour.

#include "output/CoverSheet.h"

#include <QDialog>
#include <QFontDialog>
#include <QIcon>
#include <QPushButton>

namespace quorbis {

// A small square of colour for the buttons that choose one.
QIcon ColorSwatch(const QColor &color);

class CoverFontDialog : public QDialog {
    Q_OBJECT
public:
    CoverFontDialog(const CoverFont &font, QWidget *parent = nullptr);

    CoverFont Font() const;
    // Asks for a new font; font is changed only on OK.
    static bool Choose(CoverFont &font, QWidget *parent);

private:
    void ChooseColor();
    void ShowColor();

    QFontDialog m_fonts;
    QPushButton m_colorButton;
    QColor m_color;
};

} // namespace quorbis
