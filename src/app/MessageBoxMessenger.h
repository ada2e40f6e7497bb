/*
 * Puts the Messenger interface on real Qt dialogs, each modal to a parent window that setParent
 * can change later.
 */
#pragma once

#include "desk/Messenger.h"

#include <QPointer>
#include <QWidget>

namespace kest {

// The real message boxes (QMessageBox), modal to the given window.
class MessageBoxMessenger final : public Messenger
{
public:
    explicit MessageBoxMessenger(QWidget *parent = nullptr)
        : m_parent(parent)
    {
    }
    void setParent(QWidget *parent) { m_parent = parent; }

    void message(const QString &text, const QString &title, MessageIcon icon) override;
    bool askYesNo(const QString &text, const QString &title, MessageIcon icon) override;
    std::optional<QString> askPassword(const QString &text, const QString &title) override;

private:
    // QPointer turns null once the window is destroyed, so later dialogs open without a parent.
    QPointer<QWidget> m_parent;
};

} // namespace kest
