/*
 * Builds a frameless, always-on-top splash window with a logo, texts and a progress bar, styled
 * through the palette helper, and wires two timers to a SplashGate. The bar timer starts in the
 * constructor and fills the bar one step per tick. The single-shot timer starts in showSplash and
 * reports time-up to the gate; markReady reports ready. When the gate finishes, the window stops
 * its bar, re-emits finished() and closes itself without being deleted.
 */
#include "app/SplashWindow.h"

#include "app/SplashGate.h"
#include "desk/Logo.h"
#include "desk/Palette.h"
#include "desk/Titles.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace kest {

SplashWindow::SplashWindow(int minimumMs, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_gate(new SplashGate(this))
    , m_progress(new QProgressBar(this))
    , m_barTimer(new QTimer(this))
    , m_splashTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("frmSplash"));
    // With delete-on-close off, close() only hides the window, so the object and its gate stay
    // alive for whoever holds it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setStyleSheet(palette::styleSheet(QStringLiteral(
        "#frmSplash { background: {teal}; border: 1px solid {tealDark}; }"
        "QLabel { color: {cream}; }"
        "#lblProductName { font-size: 40pt; font-weight: 700; letter-spacing: 18px; }"
        "#lblVersion { font-size: 11pt; }"
        "#lblMaker { font-size: 10pt; color: {amber}; }"
        "QProgressBar { border: 1px solid {tealDark}; background: {tealDark}; height: 8px; }"
        "QProgressBar::chunk { background: {amber}; }")));

    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("imgLogo"));
    // The logo is drawn at 96 and shown at that pixmap size; the layout's size hint takes it into
    // account.
    logo->setPixmap(QPixmap::fromImage(logoImage(96)));
    logo->setAlignment(Qt::AlignCenter);
    auto *name = new QLabel(tr("KEST"), this);
    name->setObjectName(QStringLiteral("lblProductName"));
    name->setAlignment(Qt::AlignCenter);
    auto *version = new QLabel(tr("  Version  %1").arg(kVersion), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setAlignment(Qt::AlignCenter);
    auto *maker = new QLabel(tr("Reception desk software"), this);
    maker->setObjectName(QStringLiteral("lblMaker"));
    maker->setAlignment(Qt::AlignCenter);
    auto *slogan = new QLabel(tr("Every visitor welcome, every visit on record."), this);
    slogan->setObjectName(QStringLiteral("lblSlogan"));
    slogan->setAlignment(Qt::AlignCenter);

    m_progress->setObjectName(QStringLiteral("PB1"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 28, 36, 24);
    layout->setSpacing(8);
    layout->addWidget(logo);
    layout->addWidget(name);
    layout->addWidget(version);
    layout->addSpacing(12);
    layout->addWidget(maker);
    layout->addWidget(slogan);
    layout->addSpacing(12);
    layout->addWidget(m_progress);
    // Width is at least 460 and height follows the content: a hint of 380x300 becomes a fixed
    // 460x300.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));

    m_barTimer->setObjectName(QStringLiteral("Timer1"));
    // 100 steps of 2 ms give a nominal 200 ms to fill the bar, well under the default 3000 ms
    // minimum. Coarse timers can make the real time longer.
    m_barTimer->setInterval(2);
    connect(m_barTimer, &QTimer::timeout, this, [this] {
        // The tick after the value reaches 100 stops the timer, so the bar stays full until the
        // gate finishes.
        if (m_progress->value() > 99)
            m_barTimer->stop();
        else
            m_progress->setValue(m_progress->value() + 1);
    });
    // Starting here means the bar already moves before showSplash is called.
    m_barTimer->start();

    m_splashTimer->setObjectName(QStringLiteral("SplashTimer"));
    m_splashTimer->setSingleShot(true);
    // The minimum time counts from showSplash, not from construction.
    m_splashTimer->setInterval(minimumMs);
    connect(m_splashTimer, &QTimer::timeout, m_gate, &SplashGate::timeUp);

    // finished() is emitted before close(), so its receivers run while the splash is still on
    // screen.
    connect(m_gate, &SplashGate::finished, this, [this] {
        m_barTimer->stop();
        Q_EMIT finished();
        close();
    });
}

SplashWindow::~SplashWindow() = default;

void SplashWindow::showSplash()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centres on the primary screen's available area. With no primary screen, the window keeps
        // its default position.
        move(area.center() - rect().center());
    }
    show();
    raise();
    // The minimum-time timer is started only after the window is shown. If markReady came earlier,
    // the gate still waits for this timer.
    m_splashTimer->start();
}

// Forwards to the gate. Calling it twice, or after finishing, has no further effect.
void SplashWindow::markReady() { m_gate->ready(); }

} // namespace kest
