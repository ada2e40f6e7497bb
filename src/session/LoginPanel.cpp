/*
 * Login screen. It takes a user name and password and hands them to a LoginGate built for that
 * click. On success it stores the session in the shared DeskContext and emits loggedIn(). Every
 * other outcome shows a message and leaves the panel open; all counting of failures is kept by the
 * gate in the database, so the panel itself holds no state between tries.
 */
#include "session/LoginPanel.h"

#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"
#include "input/EnterMoves.h"
#include "input/KeyFilters.h"
#include "input/KeyRuleFilter.h"
#include "session/LoginGate.h"
#include "session/Scramble.h"
#include "session/UserAccounts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest {

// The user name field takes at most 25 characters, the same upper limit that
// SetPasswordCommand::userNameProblem sets for new names.
LoginPanel::LoginPanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmLogin"), tr("Login"), parent)
    , m_userId(makeLineEdit(this, QStringLiteral("txtLoginUserId"), 25, tr("Enter User Id")))
    , m_password(makeLineEdit(this, QStringLiteral("txtLoginPassword"),
                              UserAccounts::kLongestLoginPassword, tr("Enter Password")))
    , m_login(makeButton(this, QStringLiteral("cmdLogin"), tr("Login")))
    , m_exit(makeButton(this, QStringLiteral("cmdLoginExit"), tr("Exit")))
{
    m_password->setEchoMode(QLineEdit::Password);
    KeyRuleFilter::install(m_userId, lettersOnly);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->addWidget(makeLabel(this, tr("User Id"), m_userId), 0, 0);
    grid->addWidget(m_userId, 0, 1);
    grid->addWidget(makeLabel(this, tr("Password"), m_password), 1, 0);
    grid->addWidget(m_password, 1, 1);
    m_userId->setMinimumWidth(220);
    body()->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_login);
    buttons->addWidget(m_exit);
    body()->addLayout(buttons);

    // Enter in the name field moves to the password, and Enter pressed in the password field runs
    // login() directly.
    enterMoves().add(m_userId, m_password);
    enterMoves().addAction(
        m_password, [this] { login(); }, EnterMoves::On::KeyPress);
    enterMoves().add(m_password, m_login);

    connect(m_login, &QPushButton::clicked, this, &LoginPanel::login);
    connect(m_exit, &QPushButton::clicked, this, &LoginPanel::hidePanel);
}

void LoginPanel::open()
{
    showAlone();
    m_userId->clear();
    m_password->clear();
    m_userId->setFocus();
}

void LoginPanel::login()
{
    Messenger &messenger = ctx().messenger;
    // The name is upper-cased here, so the session name agrees with LoginGate::sessionUser; the
    // gate's throttle key is lower case either way.
    const QString userName = m_userId->text().trimmed().toUpper();
    if (userName.isEmpty()) {
        messenger.message(tr("User Name Not Specified!"), titleVersion(), MessageIcon::Critical);
        m_userId->setFocus();
        return;
    }
    // A password made only of blanks is refused before any database work is done.
    if (m_password->text().trimmed().isEmpty()) {
        messenger.message(tr("Password Not Specified!"), titleVersion(), MessageIcon::Critical);
        m_password->setFocus();
        return;
    }

    // The password is checked exactly as typed: a trailing blank is part of it.
    UserAccounts accounts(ctx().db, scrambleKey(ctx().settings));
    // The accounts and the gate are built anew for each click. Their state lives in the database,
    // so nothing is lost between tries.
    LoginGate gate(ctx().db, accounts, ctx().clock, LoginGate::localDeskName());
    const auto answer = gate.tryLogin(userName, m_password->text());
    // Both fields keep their text, so the user can try again once the database answers.
    if (!answer.ok()) {
        messenger.message(tr("The login could not be checked: %1").arg(answer.error.text()),
                          titleVersion(), MessageIcon::Critical);
        return;
    }
    switch (answer.value.outcome) {
    case LoginGate::Outcome::TooSoon:
        messenger.message(tr("Too many failed logins for this user name. Try again "
                             "in %1 seconds.")
                              .arg(answer.value.waitSeconds),
                          titleVersion(), MessageIcon::Critical);
        return;
    // The two messages differ only in the closing mark, so the screen does not tell an unknown
    // name apart from a wrong password.
    case LoginGate::Outcome::UnknownUser:
        messenger.message(tr("Check the User Name/Password"), titleVersion(),
                          MessageIcon::Critical);
        return;
    case LoginGate::Outcome::WrongPassword:
        messenger.message(tr("Check the User Name/Password!"), titleVersion(),
                          MessageIcon::Critical);
        return;
    case LoginGate::Outcome::LoggedIn:
        break;
    }

    // Only the name is remembered; nothing needs the password after this point.
    m_password->clear();
    // The name stored in the session is the upper-case one, the same one the gate wrote to the
    // audit entry.
    ctx().session = Session{true, userName};
    hidePanel();
    Q_EMIT loggedIn();
}

} // namespace kest
