/*
 * Lets the user pick a font and its colour in one modal dialog, with a QFontDialog embedded as an
 * ordinary child widget. The font lives in that chooser and the colour in m_color; Font joins the
 * two. Choose is the usual way in: the dialog works on its own state, and the caller's font is
 * written only after OK.
 */
#include "output/gui/CoverFontDialog.h"

#include "shell/gui/LanguagerForms.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPixmap>
#include <QVBoxLayout>

namespace quorbis {

QIcon ColorSwatch(const QColor &color)
{
    QPixmap swatch(16, 16);
    swatch.fill(color);
    return QIcon(swatch);
}

CoverFontDialog::CoverFontDialog(const CoverFont &font, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_color(font.color)
{
    setObjectName(QStringLiteral("DialogCoverFont"));
    setWindowTitle(QStringLiteral("Font"));
    // Shown inside this dialog, which adds the colour and the buttons.
    m_fonts.setWindowFlags(Qt::Widget);
    // A native font dialog is a window of its own and cannot be laid out in here, so Qt's own is
    // asked for.
    m_fonts.setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog | QFontDialog::ScalableFonts);
    // The face drawn in its place when the named one is not installed, so that the
    // lists show a face and style that exist.
    QFont shown = font.font;
    // Only the family is replaced; size, style, underline and strike-out stay as given.
    shown.setFamily(QFontInfo(font.font).family());
    m_fonts.setCurrentFont(shown);
    m_fonts.setObjectName(QStringLiteral("fontChooser"));
    m_colorButton.setObjectName(QStringLiteral("btnColor"));
    m_colorButton.setText(QStringLiteral("Color..."));
    m_colorButton.setAutoDefault(false);
    connect(&m_colorButton, &QPushButton::clicked, this, [this] { ChooseColor(); });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addWidget(&m_colorButton);
    row->addStretch(1);
    row->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    // The layout makes the members m_fonts and m_colorButton children of this dialog. They are
    // destroyed before the QDialog base and leave its child list in time, so they are not deleted
    // twice.
    layout->addWidget(&m_fonts, 1);
    layout->addLayout(row);
    TranslateForm(*this);
    ShowColor();
}

CoverFont CoverFontDialog::Font() const
{
    return {m_fonts.currentFont(), m_color};
}

bool CoverFontDialog::Choose(CoverFont &font, QWidget *parent)
{
    CoverFontDialog dialog(font, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    font = dialog.Font();
    return true;
}

void CoverFontDialog::ChooseColor()
{
    const QColor color = QColorDialog::getColor(m_color, this);
    // A cancelled colour dialog returns an invalid colour, and the old one stays.
    if (color.isValid()) {
        m_color = color;
        ShowColor();
    }
}

void CoverFontDialog::ShowColor()
{
    m_colorButton.setIcon(ColorSwatch(m_color));
}

} // namespace quorbis
