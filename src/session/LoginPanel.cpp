#include "session/LoginPanel.h"

#include "app/DeskContext.h"
#include "app/Form.h"
#include "input/EnterMoves.h"
#include "input/KeyFilters.h"
#include "input/KeyRuleFilter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest {

LoginPanel::LoginPanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmLogin"), QStringLiteral("Login"), parent)
    , m_userId(makeLineEdit(this, QStringLiteral("txtLoginUserId"), 25,
                            QStringLiteral("Enter User Id")))
    , m_password(makeLineEdit(this, QStringLiteral("txtLoginPassword"), 25,
                              QStringLiteral("Enter Password")))
    , m_login(makeButton(this, QStringLiteral("cmdLogin"), QStringLiteral("Login")))
    , m_exit(makeButton(this, QStringLiteral("cmdLoginExit"), QStringLiteral("Exit")))
{
    m_password->setEchoMode(QLineEdit::Password);
    KeyRuleFilter::install(m_userId, alfa_press);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->addWidget(makeLabel(this, QStringLiteral("User Id"), m_userId), 0, 0);
    grid->addWidget(m_userId, 0, 1);
    grid->addWidget(makeLabel(this, QStringLiteral("Password"), m_password), 1, 0);
    grid->addWidget(m_password, 1, 1);
    m_userId->setMinimumWidth(220);
    body()->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_login);
    buttons->addWidget(m_exit);
    body()->addLayout(buttons);

    enterMoves().add(m_userId, m_password);
    enterMoves().addAction(m_password, [this] { login(); }, EnterMoves::On::KeyPress);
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
    // The check of the name and password against the login table comes with the desk users.
}

} // namespace kest
