// The start-up floor: the least a Qt program does to show a main window. It says "ready" once
// the window's first paint has gone to the screen, as kest does with --benchmark-startup.
// With --login-form the window has what any first window with text has: a menu bar of five
// menus and 41 items, as kest's, and a login form of seven widgets, with nothing of kest's.
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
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

void addLoginForm(QMainWindow &window)
{
    const int items[] = {6, 8, 10, 9, 8};
    for (int menu = 0; menu < 5; ++menu) {
        QMenu *added = window.menuBar()->addMenu(QStringLiteral("&Menu %1").arg(menu + 1));
        for (int item = 0; item < items[menu]; ++item)
            added->addAction(QStringLiteral("Item %1").arg(item + 1));
    }
    auto *form = new QWidget;
    auto *grid = new QGridLayout(form);
    grid->addWidget(new QLabel(QStringLiteral("Login")), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("User Id")), 1, 0);
    grid->addWidget(new QLineEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Password")), 2, 0);
    grid->addWidget(new QLineEdit, 2, 1);
    grid->addWidget(new QPushButton(QStringLiteral("Login")), 3, 0);
    grid->addWidget(new QPushButton(QStringLiteral("Exit")), 3, 1);
    window.setCentralWidget(form);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Window window;
    if (QCoreApplication::arguments().contains(QStringLiteral("--login-form")))
        addLoginForm(window);
    window.resize(1100, 760); // the size kest's window opens at
    window.show();
    return app.exec();
}
