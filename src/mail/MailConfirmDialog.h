#pragma once

#include <QDialog>

namespace kest {

struct MailNotice;

// Shows the notice before it goes: recipient, subject and the body in a fixed-width view, with
// Send and Cancel. Cancel sends nothing.
class MailConfirmDialog : public QDialog
{
    Q_OBJECT
public:
    MailConfirmDialog(const MailNotice &notice, QWidget *parent = nullptr);

    // True when the user chose Send.
    static bool confirm(const MailNotice &notice, QWidget *parent);
};

} // namespace kest
