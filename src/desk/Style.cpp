#include "desk/Style.h"

#include "desk/Palette.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace kest {

namespace {

// One of the style's own icons, read when it is first drawn or measured. Qt reads a standard
// icon's picture through every image format plugin it has (TIFF, WebP, JPEG ...), each loaded
// with its libraries, and the menu bar asks for one (its overflow button) as it is built: the
// first window waited for plugins it does not draw with.
class StandardIconOnFirstUse : public QIconEngine
{
public:
    StandardIconOnFirstUse(const QStyle *style, QStyle::StandardPixmap which,
                           Qt::LayoutDirection direction)
        : m_style(style)
        , m_which(which)
        , m_direction(direction)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("kest.standardIconOnFirstUse"); }
    QIconEngine *clone() const override { return new StandardIconOnFirstUse(*this); }

private:
    const QIcon &icon()
    {
        if (!m_loaded) {
            m_loaded = true;
            // Asked for without the widget, which may be gone by now: of what the widget gave,
            // Fusion's icons depend on the direction only. A style replaced since gives way
            // to the one in use.
            QStyleOption option;
            option.direction = m_direction;
            const QStyle *style = m_style ? m_style.get() : QApplication::style();
            m_icon = style->standardIcon(m_which, &option);
        }
        return m_icon;
    }

    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_which;
    Qt::LayoutDirection m_direction;
    bool m_loaded = false;
    QIcon m_icon;
};

// Fusion, with its icons read on first use.
class DeskStyle : public QProxyStyle
{
public:
    DeskStyle()
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
    }

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        const Qt::LayoutDirection direction = option ? option->direction
            : widget                                 ? widget->layoutDirection()
                                                     : QGuiApplication::layoutDirection();
        return QIcon(new StandardIconOnFirstUse(baseStyle(), which, direction));
    }
};

} // namespace

void applyDeskStyle(QApplication &app)
{
    app.setStyle(new DeskStyle);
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
