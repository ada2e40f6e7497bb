#pragma once

#include "desk/Messenger.h"

#include <QList>
#include <QStringList>

namespace kest::test {

// Message boxes for tests: every box is recorded, and questions are answered from a queue
// (or with `defaultAnswer` when the queue is empty).
class RecordingMessenger final : public Messenger
{
public:
    struct Shown
    {
        QString text;
        QString title;
        MessageIcon icon = MessageIcon::None;
        bool question = false;
        bool password = false;
    };

    QList<Shown> shown;
    QList<bool> answers;
    bool defaultAnswer = true;
    // What password boxes are answered with, in turn; none: Cancel (also when the queue is
    // empty).
    QList<std::optional<QString>> passwords;

    void message(const QString &text, const QString &title, MessageIcon icon) override
    {
        shown.append({text, title, icon, false});
    }
    bool askYesNo(const QString &text, const QString &title, MessageIcon icon) override
    {
        shown.append({text, title, icon, true});
        return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
    }

    std::optional<QString> askPassword(const QString &text, const QString &title) override
    {
        shown.append({text, title, MessageIcon::None, true, true});
        return passwords.isEmpty() ? std::nullopt : passwords.takeFirst();
    }

    QStringList texts() const
    {
        QStringList all;
        for (const Shown &box : shown)
            all << box.text;
        return all;
    }
    QString lastText() const { return shown.isEmpty() ? QString() : shown.constLast().text; }
    Shown last() const { return shown.isEmpty() ? Shown{} : shown.constLast(); }
    void clear()
    {
        shown.clear();
        answers.clear();
        passwords.clear();
    }
};

} // namespace kest::test
