#pragma once

#include <QString>
#include <QWidget>

namespace kest {

// The one window of type `Window` the desk keeps below `parent` (made by `make` when there is
// none yet), read again and brought to the front, as a menu command opens it.
template<typename Window, typename Make>
Window *showSingleWindow(QWidget *parent, Make make)
{
    auto *window =
        parent ? parent->findChild<Window *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!window)
        window = make();
    window->reload();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace kest
