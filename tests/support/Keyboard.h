#pragma once

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace kest::test {

// A user's hands on the desk. Keys go to the window, as a keyboard's do: the application
// routes them to the focus widget, through shortcuts and every key filter on the way, so a
// test types exactly what reaches a real field. The focus moves by a click into a field or by
// Tab, never by handing a key to a widget's inner parts.

// The window `widget` sits in, where its keys and clicks arrive.
inline QWindow *windowOf(const QWidget *widget)
{
    QWidget *top = widget->window();
    if (!top->windowHandle())
        top->winId(); // the native window, made as showing it would
    return top->windowHandle();
}

// One key, pressed and released, with its modifiers, as a keyboard sends it (Tab sends a tab
// character with it, the arrows none).
inline void pressKey(const QWidget *inWindow, Qt::Key key,
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(windowOf(inWindow), key, modifiers);
}

// The key going down only, or coming up only: for fields that act when Enter is released.
inline void keyDown(const QWidget *inWindow, Qt::Key key)
{
    QTest::keyPress(windowOf(inWindow), key);
}
inline void keyUp(const QWidget *inWindow, Qt::Key key)
{
    QTest::keyRelease(windowOf(inWindow), key);
}

// Types `text` into whatever holds the focus in `inWindow`'s window, one key per character,
// each carrying its character as a keyboard's key does (letters beyond ASCII included).
inline void typeKeys(const QWidget *inWindow, const QString &text)
{
    QWindow *window = windowOf(inWindow);
    const QList<uint> codes = text.toUcs4();
    for (const uint code : codes) {
        const QString character = QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
        Qt::Key key = Qt::Key_unknown;
        if (code < 128)
            key = QTest::asciiToKey(char(code));
        else if (QChar::isLetter(code))
            key = Qt::Key(QChar::toUpper(code));
        const QPointer<QWindow> alive(window);
        QTest::sendKeyEvent(QTest::Press, window, key, character, Qt::NoModifier);
        if (!alive)
            return;
        QTest::sendKeyEvent(QTest::Release, window, key, character, Qt::NoModifier);
    }
}

// Delete as a real keyboard sends it under X11: with the DEL character (127) as its text.
inline void pressDelete(const QWidget *inWindow)
{
    QTest::sendKeyEvent(QTest::Click, windowOf(inWindow), Qt::Key_Delete, QString(QChar(0x7f)),
                        Qt::NoModifier);
}

// Enter, pressed and released.
inline void pressEnter(const QWidget *inWindow) { pressKey(inWindow, Qt::Key_Return); }
inline void pressTab(const QWidget *inWindow) { pressKey(inWindow, Qt::Key_Tab); }
inline void pressShiftTab(const QWidget *inWindow)
{
    pressKey(inWindow, Qt::Key_Backtab, Qt::ShiftModifier);
}

// The point a user clicks to put the cursor into a field: after the text of a text field (as
// one clicks to go on typing), the text part of an editable list, the middle of anything else.
inline QPoint clickPoint(const QWidget *field)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(field)) {
        if (const QLineEdit *edit = combo->lineEdit())
            return edit->mapTo(combo, QPoint(edit->width() - 3, edit->height() / 2));
    }
    if (qobject_cast<const QLineEdit *>(field))
        return QPoint(field->width() - 3, field->height() / 2);
    return field->rect().center();
}

// A click into `field`, through its window, as the user's mouse gives it the focus (scrolled
// into view first, as the user scrolls to it). A list that opens on a click is closed again
// with Escape, leaving the focus on it.
inline void clickInto(QWidget *field)
{
    for (QWidget *up = field->parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up))
            area->ensureWidgetVisible(field);
    }
    QWidget *top = field->window();
    QWindow *window = windowOf(field);
    const QPoint at = field->mapTo(top, clickPoint(field));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
    if (QWidget *popup = QApplication::activePopupWidget())
        QTest::keyClick(windowOf(popup), Qt::Key_Escape);
}

} // namespace kest::test
