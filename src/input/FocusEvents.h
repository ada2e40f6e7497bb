#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace kest {

// Runs a handler when a field gains or loses the keyboard focus inside the window. Focus that
// leaves because the whole window was deactivated, or a menu or list popped up, does not count:
// the user has not left the field.
class FocusEvents : public QObject
{
    Q_OBJECT
public:
    static void onFocusIn(QWidget *field, std::function<void()> handler);
    static void onFocusOut(QWidget *field, std::function<void()> handler);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusEvents(QWidget *field, bool in, std::function<void()> handler);
    bool m_in;
    std::function<void()> m_handler;
};

} // namespace kest
