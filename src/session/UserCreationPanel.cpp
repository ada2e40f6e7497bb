/*
 * Builds the user-creation panel: a user-name field that takes letters only, a masked password
 * field limited by UserAccounts::kLongestCreatedPassword, and Save and Exit buttons. An event
 * filter on the password field queues checkUserNameFirst when the user enters that field; while
 * the name is shorter than UserAdministration::kShortestName, it shows a message and sends the
 * focus back to the name field. save hands both texts to UserAdministration, which does the checks
 * and the storing, and turns each refusal into a message and a focus move. Both fields are cleared
 * only after a user has been created.
 */
#include "session/UserCreationPanel.h"

#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"
#include "input/EnterMoves.h"
#include "input/KeyFilters.h"
#include "input/KeyRuleFilter.h"
#include "session/Scramble.h"
#include "session/UserAccounts.h"
#include "session/UserAdministration.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest {

UserCreationPanel::UserCreationPanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmUserCreation"), tr("USER CREATE"), parent)
    , m_userName(makeLineEdit(this, QStringLiteral("txtUserName"), 0, tr("Enter User Id")))
    , m_password(makeLineEdit(this, QStringLiteral("txtPassword"),
                              UserAccounts::kLongestCreatedPassword, tr("Enter PassWord ")))
    , m_save(makeButton(this, QStringLiteral("cmdUserCreationSave"), tr("Save")))
    , m_exit(makeButton(this, QStringLiteral("cmdUserCreationExit"), tr("Exit")))
{
    m_password->setEchoMode(QLineEdit::Password);
    KeyRuleFilter::install(m_userName, lettersOnly);
    KeyRuleFilter::install(m_password, newPasswordKeys);
    // Lets eventFilter see the password field's focus events.
    m_password->installEventFilter(this);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->addWidget(makeLabel(this, tr("User Id"), m_userName), 0, 0);
    grid->addWidget(m_userName, 0, 1);
    grid->addWidget(makeLabel(this, tr("Password"), m_password), 1, 0);
    grid->addWidget(m_password, 1, 1);
    m_userName->setMinimumWidth(220);
    body()->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    buttons->addWidget(m_exit);
    body()->addLayout(buttons);

    enterMoves().add(m_userName, m_password);

    connect(m_save, &QPushButton::clicked, this, &UserCreationPanel::save);
    connect(m_exit, &QPushButton::clicked, this, &UserCreationPanel::hidePanel);
}

void UserCreationPanel::open()
{
    // A non-administrator gets no panel and no message.
    if (ctx().session.isAdministrator())
        showAlone();
}

bool UserCreationPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_password && event->type() == QEvent::FocusIn) {
        // Coming back to the window (after a message box, say) is not entering the field.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // The check is queued rather than run inside FocusIn, so it runs after the focus change
        // has finished. Since it checks hasFocus again, nothing happens if the focus has moved on
        // meanwhile.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(this, &UserCreationPanel::checkUserNameFirst,
                                      Qt::QueuedConnection);
    }
    return Panel::eventFilter(watched, event);
}

void UserCreationPanel::checkUserNameFirst()
{
    // m_checkingName stops a second check from starting while this one is still showing its
    // message.
    if (m_checkingName || !m_password->hasFocus()
        || m_userName->text().size() >= UserAdministration::kShortestName)
        return;
    m_checkingName = true;
    ctx().messenger.message(tr("Please Enter the miminum 4 character long user name"), titleApp());
    // The focus moves back to the name, so entering the password field again runs the check again.
    m_userName->setFocus();
    m_checkingName = false;
}

void UserCreationPanel::save()
{
    Messenger &messenger = ctx().messenger;
    // A new UserAccounts is built on each save from the desk's database and the scramble key read
    // from the settings.
    UserAccounts accounts(ctx().db, scrambleKey(ctx().settings));
    const auto created = UserAdministration(accounts, ctx().session)
                             .createUser(m_userName->text(), m_password->text());
    if (created.failed()) {
        messenger.message(tr("The user could not be created: %1").arg(created.error.text()),
                          titleApp(), MessageIcon::Critical);
        return;
    }
    if (created.refused()) {
        switch (*created.refusal) {
        case UserAdministration::CreationRefusal::NotAllowed:
            // No message here; open() already keeps non-administrators from seeing the panel.
            break;
        case UserAdministration::CreationRefusal::BadNameLength:
            messenger.message(tr("Please Enter the User Name in between 4 - 10 Charcters!"),
                              titleApp());
            break;
        case UserAdministration::CreationRefusal::BadPasswordLength:
            messenger.message(tr("Please Enter the Password in between 4 - 12 Characters!"),
                              titleApp());
            m_password->setFocus();
            break;
        case UserAdministration::CreationRefusal::AlreadyExists:
            messenger.message(tr("This user is already Exist Please Select other name!"),
                              titleApp());
            m_userName->setFocus();
            break;
        }
        return;
    }
    messenger.message(tr("User is created"), titleApp());
    // After a refusal the fields keep their text so it can be corrected.
    m_userName->clear();
    m_password->clear();
}

} // namespace kest
