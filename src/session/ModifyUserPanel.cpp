/*
 * Administrator screen for changing a user's password or deleting a user, with both actions
 * checked by UserAdministration against the logged-in session. The user list is an editable combo
 * box filled from UserStore. Modify locks the list so the chosen name cannot change between a
 * refused try and the next one. resetFields unlocks, empties and refills the list after a success,
 * after Refresh, and after some refusals. The first Modify in the panel's life only arms the panel
 * and resets the fields, and nothing here sets m_modifyArmed back to false.
 */
#include "session/ModifyUserPanel.h"

#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"
#include "input/EnterMoves.h"
#include "session/Scramble.h"
#include "session/UserAccounts.h"
#include "session/UserAdministration.h"
#include "session/UserStore.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest {

ModifyUserPanel::ModifyUserPanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmModifyUserInfo"), tr("DELETE AND MODIFY USER"), parent)
    , m_userId(makeComboBox(this, QStringLiteral("cmbUserId"), true, tr("Select User Id")))
    , m_newPassword(makeLineEdit(this, QStringLiteral("txtNewPassword"),
                                 UserAccounts::kLongestLoginPassword, tr("Enter Password")))
    , m_modify(makeButton(this, QStringLiteral("cmdUserModify"), tr("Modify")))
    , m_exit(makeButton(this, QStringLiteral("cmdUserExit"), tr("Exit")))
    , m_refresh(makeButton(this, QStringLiteral("cmdUserRefresh"), tr("Refresh")))
    , m_delete(makeButton(this, QStringLiteral("cmdUserDelete"), tr("Delete")))
{
    m_newPassword->setEchoMode(QLineEdit::Password);
    m_newPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    // The filter goes on both the combo box and its line edit, because clicks and keys can reach
    // either one while the list is locked.
    m_userId->installEventFilter(this);
    m_userId->lineEdit()->installEventFilter(this);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->addWidget(makeLabel(this, tr("User Id"), m_userId), 0, 0);
    grid->addWidget(m_userId, 0, 1);
    grid->addWidget(makeLabel(this, tr("Password"), m_newPassword), 1, 0);
    grid->addWidget(m_newPassword, 1, 1);
    m_newPassword->setMinimumWidth(220);
    body()->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *button : {m_modify, m_delete, m_refresh, m_exit})
        buttons->addWidget(button);
    body()->addLayout(buttons);

    enterMoves().add(m_userId, m_newPassword);

    connect(m_modify, &QPushButton::clicked, this, &ModifyUserPanel::modify);
    connect(m_delete, &QPushButton::clicked, this, &ModifyUserPanel::deleteUser);
    connect(m_refresh, &QPushButton::clicked, this, &ModifyUserPanel::refresh);
    connect(m_exit, &QPushButton::clicked, this, &ModifyUserPanel::exitPanel);
}

void ModifyUserPanel::open()
{
    // For a user who is not the administrator, open() does nothing: the panel stays hidden and its
    // fields keep what they had.
    if (!ctx().session.isAdministrator())
        return;
    showAlone();
    m_userId->setFocus();
    m_userId->clear();
    m_newPassword->clear();
    fillUserList();
}

void ModifyUserPanel::fillUserList()
{
    const auto names = UserStore(ctx().db).userNames();
    if (!names.ok()) {
        ctx().messenger.message(names.error.text(), titleVersion(), MessageIcon::Critical);
        return;
    }
    // Adding names leaves the typed text and the choice as they were.
    const QString text = m_userId->currentText();
    const int index = m_userId->currentIndex();
    // Names are appended, so callers empty the list first, as open() and resetFields() do. After
    // clear() the index is -1 and the text is empty. Adding items to an empty combo box can select
    // the first name, so the two calls below put back no choice and empty text.
    m_userId->addItems(names.value);
    m_userId->setCurrentIndex(index);
    m_userId->setEditText(text);
}

void ModifyUserPanel::setUserListLocked(bool locked)
{
    m_locked = locked;
    // Read-only stops typing, and eventFilter stops choosing for as long as m_locked is set.
    m_userId->lineEdit()->setReadOnly(locked);
}

bool ModifyUserPanel::eventFilter(QObject *watched, QEvent *event)
{
    // A locked list takes no typing (the read-only text sees to that) and no choosing.
    if (m_locked && (watched == m_userId || watched == m_userId->lineEdit())) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            // Returning true swallows the event, so no click opens the popup and the wheel cannot
            // step to another name.
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // These keys step through the items or open the popup (F4). Every other key goes on to
            // Panel's own filter.
            if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp
                || key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End
                || key == Qt::Key_F4)
                return true;
            break;
        }
        default:
            break;
        }
    }
    return Panel::eventFilter(watched, event);
}

void ModifyUserPanel::resetFields()
{
    // The unlock follows clear(), and the edit text is blanked after it, so the list ends up empty
    // and open for typing before it is filled again.
    m_userId->clear();
    setUserListLocked(false);
    m_userId->setEditText(QString());
    m_newPassword->clear();
    fillUserList();
}

void ModifyUserPanel::refresh() { resetFields(); }

void ModifyUserPanel::exitPanel()
{
    m_newPassword->clear();
    hidePanel();
}

void ModifyUserPanel::deleteUser()
{
    Messenger &messenger = ctx().messenger;
    // The current text is used as typed, so a name that is not in the list still reaches the
    // checks and is refused as unknown there.
    const QString userName = m_userId->currentText();
    UserAccounts accounts(ctx().db, scrambleKey(ctx().settings));
    const UserAdministration administration(accounts, ctx().session);
    const auto check = administration.checkDeletion(userName, m_newPassword->text());
    // A database error leaves both fields as they are.
    if (check.failed()) {
        messenger.message(tr("The user could not be deleted: %1").arg(check.error.text()),
                          titleVersion(), MessageIcon::Critical);
        return;
    }
    if (check.refused()) {
        switch (*check.refusal) {
        // NotAllowed returns with no message. The administrator and blank-name refusals keep the
        // fields. Only an unknown user or a wrong password goes on to resetFields().
        case UserAdministration::DeletionRefusal::NotAllowed:
            return;
        case UserAdministration::DeletionRefusal::Administrator:
            messenger.message(tr(" Chief cannot be deleted !"), titleVersion(),
                              MessageIcon::Information);
            return;
        case UserAdministration::DeletionRefusal::BlankName:
            messenger.message(tr("Blank User can not be deleted!"), titleVersion(),
                              MessageIcon::Information);
            return;
        case UserAdministration::DeletionRefusal::UnknownUser:
            messenger.message(tr("The User you want to delete, does not exist!"), titleVersion());
            break;
        case UserAdministration::DeletionRefusal::WrongPassword:
            // Deleting a user takes that user's own password; a wrong one just clears the fields.
            break;
        }
        resetFields();
        return;
    }
    // The question is asked only after every check has passed, and answering No keeps the fields.
    if (!messenger.askYesNo(tr("Are you sure you want to delete this user ?"), titleVersion(),
                            MessageIcon::Question))
        return;
    const auto deleted = administration.deleteUser(userName);
    if (!deleted.ok()) {
        messenger.message(tr("The user could not be deleted: %1").arg(deleted.error.text()),
                          titleVersion(), MessageIcon::Critical);
        return;
    }
    messenger.message(tr("! User Deleted !"), titleVersion(), MessageIcon::Information);
    resetFields();
}

void ModifyUserPanel::modify()
{
    if (!ctx().session.isAdministrator())
        return;
    // Example: the first Modify after start clears the fields and stores nothing; a second Modify,
    // with a name and a password, stores the password.
    if (!m_modifyArmed) {
        m_modifyArmed = true;
        resetFields();
        return;
    }
    Messenger &messenger = ctx().messenger;
    // The list stays locked after a database error and after a NotAllowed, blank-name or
    // blank-password refusal, since those return before resetFields(). Only a success, an unknown
    // user or Refresh unlocks it.
    setUserListLocked(true);
    UserAccounts accounts(ctx().db, scrambleKey(ctx().settings));
    const auto changed = UserAdministration(accounts, ctx().session)
                             .changePassword(m_userId->currentText(), m_newPassword->text());
    if (changed.failed()) {
        // The change was rolled back; the fields stay as they are for another try.
        messenger.message(tr("The password could not be changed: %1").arg(changed.error.text()),
                          titleVersion(), MessageIcon::Information);
        return;
    }
    if (!changed.refused()) {
        messenger.message(tr("Record Updated Successfully"), titleVersion(),
                          MessageIcon::Information);
        resetFields();
        return;
    }
    switch (*changed.refusal) {
    case UserAdministration::ChangeRefusal::NotAllowed:
        return;
    case UserAdministration::ChangeRefusal::BlankName:
        messenger.message(tr("Not a valid Name Entry"), titleVersion(), MessageIcon::Information);
        return;
    case UserAdministration::ChangeRefusal::BlankPassword:
        messenger.message(tr("Not a valid Password Entry"), titleVersion(),
                          MessageIcon::Information);
        return;
    case UserAdministration::ChangeRefusal::UnknownUser:
        messenger.message(tr("The User you want to modify, does not exist!"), titleVersion(),
                          MessageIcon::Information);
        break;
    }
    resetFields();
}

} // namespace kest
