#include "desk/Style.h"

#include "desk/Palette.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace kest {

void applyDeskStyle(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette colors = app.style()->standardPalette();
    colors.setColor(QPalette::Window, palette::kPanelBack);
    colors.setColor(QPalette::Base, Qt::white);
    colors.setColor(QPalette::AlternateBase, palette::kPhotoBack);
    colors.setColor(QPalette::Highlight, palette::kTealLight);
    colors.setColor(QPalette::Button, palette::kButton);
    app.setPalette(colors);
    app.setStyleSheet(palette::styleSheet(QStringLiteral(
        "#frmLogo { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 {teal}, "
        "  stop:1 {tealLight}); }"
        "#lblMainHeading { color: {cream}; font-size: 20pt; font-weight: 700; }"
        "#lbldesignmain { color: {amber}; font-size: 10pt; }"
        "#panelHost { background: {panelBack}; }"
        "QFrame[kestPanel=\"true\"] { background: white; border: 1px solid {border}; "
        "  border-radius: 6px; }"
        "QLabel[kestHeading=\"true\"] { color: {teal}; font-size: 14pt; font-weight: 700; "
        "  padding-bottom: 6px; border-bottom: 2px solid {amber}; }"
        "QLabel[kestGatePass=\"true\"] { background: {numberTint}; color: {tealDark}; "
        "  font-size: 14pt; font-weight: 700; padding: 2px 10px; border-radius: 3px; }"
        "QLineEdit[readOnly=\"true\"] { background: {readOnlyBack}; color: {fieldText}; }"
        "QPushButton { padding: 5px 16px; }")));
}

} // namespace kest
