#pragma once

#include "desk/Panel.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kest {

// frmModifyUserInfo: changes a desk user's password or deletes the user. Open to the
// administrator only.
class ModifyUserPanel : public Panel
{
    Q_OBJECT
public:
    explicit ModifyUserPanel(DeskContext &ctx, QWidget *parent = nullptr);

    // "&Delete and Modify User": the panel with a fresh user list and no password.
    void open() override;

    // Appends every stored user name to the user list.
    void fillUserList();

    // "Delete": deletes the chosen user, given that user's own password.
    void deleteUser();
    // "Modify": the first one since start only readies the panel; later ones store the new
    // password.
    void modify();
    // "Refresh": a fresh user list, unlocked, and no password.
    void refresh();
    // "Exit"
    void exitPanel();

    QComboBox *userList() const { return m_userId; }
    QLineEdit *newPasswordField() const { return m_newPassword; }
    // Whether the user list is locked against typing and choosing.
    bool isUserListLocked() const { return m_locked; }
    bool isModifyArmed() const { return m_modifyArmed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUserListLocked(bool locked);
    // Empties the user list and the password, unlocks the list and fills it again.
    void resetFields();

    QComboBox *m_userId;
    QLineEdit *m_newPassword;
    QPushButton *m_modify;
    QPushButton *m_exit;
    QPushButton *m_refresh;
    QPushButton *m_delete;
    bool m_locked = false;
    // False until the first Modify of the run.
    bool m_modifyArmed = false;
};

} // namespace kest
