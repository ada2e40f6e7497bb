/*
 * Shows help in one reusable dialog holding a text browser, loading either the bundled page or a
 * file named in the settings.
 */
#include "app/HelpWindow.h"

#include "desk/Messenger.h"
#include "desk/Settings.h"
#include "desk/Titles.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace kest {

HelpWindow::HelpWindow(QWidget *parent)
    : QDialog(parent)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(tr("KEST Help"));
    m_browser->setObjectName(QStringLiteral("txtHelp"));
    // Links, external ones included, are loaded by the browser itself rather than handed to the
    // desktop.
    m_browser->setOpenExternalLinks(false);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    layout->addWidget(buttons);
    resize(720, 560);
}

HelpWindow *HelpWindow::showHelp(QWidget *parent, const Settings &settings, Messenger &messenger)
{
    // One window for the whole program. Close only hides it, so it is reused; the QPointer goes
    // null if the dialog is destroyed.
    static QPointer<HelpWindow> window;
    QUrl source(QStringLiteral("qrc:/help/index.html"));
    const QString file = settings.helpFile();
    if (!file.isEmpty()) {
        const QFileInfo info(file);
        // An unreadable file returns before the window is touched, so an open window keeps its old
        // page.
        if (!info.isFile() || !info.isReadable()) {
            messenger.message(tr("The help file %1 could not be opened.").arg(file), titleApp(),
                              MessageIcon::Warning);
            return nullptr;
        }
        source = QUrl::fromLocalFile(info.absoluteFilePath());
    }
    // A reused window keeps its first parent; later callers' parents are not used.
    if (!window)
        window = new HelpWindow(parent);
    window->m_browser->setSource(source);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace kest
