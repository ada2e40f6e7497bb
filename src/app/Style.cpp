/*
 * Sets the application-wide Fusion style and a palette that starts from Fusion's standard one with
 * a few roles recoloured. It then adds one style sheet that targets widgets by object name or by
 * the dynamic properties kestPanel, kestHeading, kestGatePass and readOnly.
 */
#include "app/Style.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace kest {

void applyDeskStyle(QApplication &app)
{
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The palette is taken from the style just set, so every role not recoloured here keeps
    // Fusion's value.
    QPalette palette = app.style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(0xee, 0xf1, 0xf3));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xf5, 0xf8, 0xfa));
    palette.setColor(QPalette::Highlight, QColor(0x1f, 0x6f, 0x8b));
    palette.setColor(QPalette::Button, QColor(0xf7, 0xf8, 0xf9));
    app.setPalette(palette);
    // The property selectors match only widgets that carry that property set to true, for example
    // a frame with kestPanel set.
    app.setStyleSheet(QStringLiteral(
        "#frmLogo { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #154a63, "
        "  stop:1 #1f6f8b); }"
        "#lblMainHeading { color: #f4f1e8; font-size: 20pt; font-weight: 700; }"
        "#lbldesignmain { color: #f2b134; font-size: 10pt; }"
        "#panelHost { background: #eef1f3; }"
        "QFrame[kestPanel=\"true\"] { background: white; border: 1px solid #c9d3da; "
        "  border-radius: 6px; }"
        "QLabel[kestHeading=\"true\"] { color: #154a63; font-size: 14pt; font-weight: 700; "
        "  padding-bottom: 6px; border-bottom: 2px solid #f2b134; }"
        "QLabel[kestGatePass=\"true\"] { background: #cfe8f7; color: #0d3345; "
        "  font-size: 14pt; font-weight: 700; padding: 2px 10px; border-radius: 3px; }"
        "QLineEdit[readOnly=\"true\"] { background: #f1f3f5; color: #333; }"
        "QPushButton { padding: 5px 16px; }"));
}

} // namespace kest
