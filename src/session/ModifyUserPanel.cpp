#include "session/ModifyUserPanel.h"

#include "app/DeskContext.h"
#include "app/Form.h"
#include "app/Messenger.h"
#include "app/Titles.h"
#include "session/UserStore.h"

#include <QComboBox>
#include <QGridLayout>
#include <QVBoxLayout>

namespace kest {

ModifyUserPanel::ModifyUserPanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmModifyUserInfo"), QStringLiteral("DELETE AND MODIFY USER"),
            parent)
    , m_userId(makeComboBox(this, QStringLiteral("cmbUserId"), true,
                            QStringLiteral("Select User Id")))
{
    auto *grid = new QGridLayout;
    grid->addWidget(makeLabel(this, QStringLiteral("User Id"), m_userId), 0, 0);
    grid->addWidget(m_userId, 0, 1);
    body()->addLayout(grid);
}

void ModifyUserPanel::FillUserList()
{
    const auto names = UserStore(ctx().db).userNames();
    if (!names.ok()) {
        ctx().messenger.message(names.error.text(), kTitleVersion, MessageIcon::Critical);
        return;
    }
    m_userId->addItems(names.value);
}

} // namespace kest
