#pragma once

#include <QString>
#include <optional>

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
    // A box with a password field, OK and Cancel; the password typed, or none when cancelled.
    // A messenger that cannot ask cancels.
    virtual std::optional<QString> askPassword(const QString &text, const QString &title)
    {
        Q_UNUSED(text);
        Q_UNUSED(title);
        return std::nullopt;
    }
};

} // namespace kest
