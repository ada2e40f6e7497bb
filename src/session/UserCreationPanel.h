#pragma once

#include "desk/Panel.h"

class QLineEdit;
class QPushButton;

namespace kest {

// frmUserCreation: creates a desk user. Open to the administrator only.
class UserCreationPanel : public Panel
{
    Q_OBJECT
public:
    explicit UserCreationPanel(DeskContext &ctx, QWidget *parent = nullptr);

    // "&Create User": shows the panel; the fields keep what they hold.
    void open() override;
    // "Save": checks the name and password and stores the new user.
    void save();

    QLineEdit *userNameField() const { return m_userName; }
    QLineEdit *passwordField() const { return m_password; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The password field got the focus: a user name must come first.
    void checkUserNameFirst();

    QLineEdit *m_userName;
    QLineEdit *m_password;
    QPushButton *m_save;
    QPushButton *m_exit;
    bool m_checkingName = false;
};

} // namespace kest
