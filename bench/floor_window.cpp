// The start-up floor: the least a Qt program does to show a main window. It says "ready" once
// the window's first paint has gone to the screen, as kest does with --benchmark-startup.
#include <QApplication>
#include <QMainWindow>
#include <QTextStream>
#include <QTimer>

namespace {

class Window : public QMainWindow
{
protected:
    void paintEvent(QPaintEvent *event) override
    {
        QMainWindow::paintEvent(event);
        if (m_painted)
            return;
        m_painted = true;
        QTimer::singleShot(0, this, [] {
            QTextStream(stdout) << "ready" << Qt::endl;
            QCoreApplication::quit();
        });
    }

private:
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Window window;
    window.resize(1100, 760); // the size kest's window opens at
    window.show();
    return app.exec();
}
