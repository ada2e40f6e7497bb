#pragma once

#include <QDialog>

class QTextBrowser;

namespace kest {

class Messenger;
class Settings;

// The help window. It shows the help page named in the settings, or the help bundled with the
// program when none is named.
class HelpWindow : public QDialog
{
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);

    // Loads the help page; a named file that cannot be read is reported and nothing is shown.
    static HelpWindow *showHelp(QWidget *parent, const Settings &settings, Messenger &messenger);

    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser;
};

} // namespace kest
