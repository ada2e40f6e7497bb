#pragma once

#include "desk/Panel.h"

class QLineEdit;
class QPushButton;

namespace kest {

// frmLogin: user name and password; nothing else works before a login.
class LoginPanel : public Panel
{
    Q_OBJECT
public:
    explicit LoginPanel(DeskContext &ctx, QWidget *parent = nullptr);

    // Shows the panel with empty fields and the focus in the user name.
    void open() override;
    // Checks the typed name and password; on success remembers the user and emits loggedIn().
    void login();

    QLineEdit *userIdField() const { return m_userId; }
    QLineEdit *passwordField() const { return m_password; }

Q_SIGNALS:
    void loggedIn();

private:
    QLineEdit *m_userId;
    QLineEdit *m_password;
    QPushButton *m_login;
    QPushButton *m_exit;
};

} // namespace kest
