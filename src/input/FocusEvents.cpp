/*
 * Attaches a filter object to a field, parented to it so that it dies with the field, which runs a
 * handler on that field's focus-in or focus-out events.
 */
#include "input/FocusEvents.h"

#include <QFocusEvent>
#include <QWidget>

namespace kest {

FocusEvents::FocusEvents(QWidget *field, bool in, std::function<void()> handler)
    : QObject(field)
    , m_in(in)
    , m_handler(std::move(handler))
{
    field->installEventFilter(this);
}

void FocusEvents::onFocusIn(QWidget *field, std::function<void()> handler)
{
    new FocusEvents(field, true, std::move(handler));
}

void FocusEvents::onFocusOut(QWidget *field, std::function<void()> handler)
{
    new FocusEvents(field, false, std::move(handler));
}

bool FocusEvents::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type wanted = m_in ? QEvent::FocusIn : QEvent::FocusOut;
    if (event->type() == wanted) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus changes from window activation or popups are skipped; the others, such as Tab or a
        // mouse click, run the handler.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_handler();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kest
