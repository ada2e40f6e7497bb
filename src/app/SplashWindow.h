#pragma once

#include <QWidget>

class QProgressBar;
class QTimer;

namespace kest {

class SplashGate;

// frmSplash: shown while the main window prepares itself. Its bar fills in steps of 2 ms; it
// closes on the later of "minimum time gone" and "main window ready".
class SplashWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SplashWindow(int minimumMs = 3000, QWidget *parent = nullptr);
    ~SplashWindow() override;

    // Centres the splash on the screen, keeps it on top, and shows it without blocking.
    void showSplash();
    // The main window is ready: finishes at once if the minimum time is over.
    void markReady();

    SplashGate &gate() const { return *m_gate; }
    QProgressBar *progressBar() const { return m_progress; }

Q_SIGNALS:
    // Emitted once, when both events have happened; the splash closes itself right after.
    void finished();

private:
    SplashGate *m_gate;
    QProgressBar *m_progress;
    QTimer *m_barTimer;
    QTimer *m_splashTimer;
};

} // namespace kest
