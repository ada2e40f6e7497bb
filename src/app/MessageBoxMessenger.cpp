/*
 * Shows the Messenger's messages and questions as modal Qt dialogs over the parent window: boxIcon
 * turns each MessageIcon into a QMessageBox icon, and each call builds a new dialog on the stack
 * and runs it with exec until the user answers.
 */
#include "app/MessageBoxMessenger.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace kest {

namespace {

QMessageBox::Icon boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    // MessageIcon::None, and any value outside the listed cases, ends here as a box with no icon.
    return QMessageBox::NoIcon;
}

} // namespace

void MessageBoxMessenger::message(const QString &text, const QString &title, MessageIcon icon)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool MessageBoxMessenger::askYesNo(const QString &text, const QString &title, MessageIcon icon)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    // Yes is the default, so Enter answers yes.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> MessageBoxMessenger::askPassword(const QString &text, const QString &title)
{
    QInputDialog box(m_parent);
    box.setObjectName(QStringLiteral("PasswordBox"));
    box.setWindowTitle(title);
    box.setLabelText(text);
    box.setTextEchoMode(QLineEdit::Password);
    box.setInputMode(QInputDialog::TextInput);
    // Cancelling or closing the dialog gives nullopt, so callers can tell it apart from an
    // accepted entry.
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

} // namespace kest
