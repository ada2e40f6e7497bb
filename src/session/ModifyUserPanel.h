#pragma once

#include "app/Panel.h"

class QComboBox;

namespace kest {

// frmModifyUserInfo: changes a desk user's password or deletes the user.
class ModifyUserPanel : public Panel
{
    Q_OBJECT
public:
    explicit ModifyUserPanel(DeskContext &ctx, QWidget *parent = nullptr);

    // Appends every stored user name to the user list.
    void FillUserList();

    QComboBox *userList() const { return m_userId; }

private:
    QComboBox *m_userId;
};

} // namespace kest
