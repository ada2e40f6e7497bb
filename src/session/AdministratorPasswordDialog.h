#pragma once

#include <QDialog>
#include <optional>

class QLineEdit;

namespace kest {

class Messenger;

// Asked at the first start of a database without users: the administrator's password,
// typed twice.
class AdministratorPasswordDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AdministratorPasswordDialog(Messenger &messenger, QWidget *parent = nullptr);

    // Shows the dialog; the password, or no value when it was cancelled.
    static std::optional<QString> ask(Messenger &messenger, QWidget *parent = nullptr);

    QString password() const;
    QLineEdit *passwordField() const { return m_password; }
    QLineEdit *repeatField() const { return m_repeat; }

    // OK: closes only with an acceptable password typed the same way twice.
    void accept() override;

private:
    Messenger &m_messenger;
    QLineEdit *m_password;
    QLineEdit *m_repeat;
};

} // namespace kest
