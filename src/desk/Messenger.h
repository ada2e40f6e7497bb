#pragma once

#include <QString>

namespace kest {

enum class MessageIcon { None, Information, Warning, Critical, Question };

// Every message box of the program goes through this, so tests can read the text and answer.
class Messenger
{
public:
    virtual ~Messenger() = default;
    // A box with an OK button.
    virtual void message(const QString &text, const QString &title,
                         MessageIcon icon = MessageIcon::None) = 0;
    // A box with Yes and No; true when the answer is Yes.
    virtual bool askYesNo(const QString &text, const QString &title,
                          MessageIcon icon = MessageIcon::None) = 0;
};

} // namespace kest
