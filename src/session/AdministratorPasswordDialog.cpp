/*
 * Builds a modal dialog that asks for the administrator's first password twice, both fields masked
 * and capped at UserAccounts::kLongestLoginPassword characters. The overridden accept keeps the
 * dialog open until UserAccounts::newPasswordProblem finds nothing and the two fields match,
 * reporting each problem through the Messenger. The static ask runs the dialog modally and returns
 * the typed text, or no value when it was cancelled.
 */
#include "session/AdministratorPasswordDialog.h"

#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Session.h"
#include "desk/Titles.h"
#include "session/UserAccounts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kest {

AdministratorPasswordDialog::AdministratorPasswordDialog(Messenger &messenger, QWidget *parent)
    : QDialog(parent)
    , m_messenger(messenger)
    , m_password(makeLineEdit(this, QStringLiteral("txtAdminPassword"),
                              UserAccounts::kLongestLoginPassword))
    , m_repeat(makeLineEdit(this, QStringLiteral("txtAdminPasswordAgain"),
                            UserAccounts::kLongestLoginPassword))
{
    setObjectName(QStringLiteral("dlgAdministratorPassword"));
    setWindowTitle(titleApp());
    m_password->setEchoMode(QLineEdit::Password);
    m_repeat->setEchoMode(QLineEdit::Password);

    auto *intro =
        new QLabel(tr("No desk user exists yet. Choose the password of the administrator "
                      "%1 (at least 4 characters). With it, %1 logs in and creates the other "
                      "users.")
                       .arg(kAdministrator),
                   this);
    intro->setWordWrap(true);

    auto *grid = new QGridLayout;
    grid->addWidget(makeLabel(this, tr("&Password"), m_password), 0, 0);
    grid->addWidget(m_password, 0, 1);
    grid->addWidget(makeLabel(this, tr("&Again"), m_repeat), 1, 0);
    grid->addWidget(m_repeat, 1, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &AdministratorPasswordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AdministratorPasswordDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

QString AdministratorPasswordDialog::password() const { return m_password->text(); }

void AdministratorPasswordDialog::accept()
{
    // An empty text from newPasswordProblem means the password is acceptable; any other text is
    // shown as it is. This runs before the match check, so a rejected password typed the same way
    // twice still stops here, with focus on the first field.
    if (const QString problem = UserAccounts::newPasswordProblem(m_password->text());
        !problem.isEmpty()) {
        m_messenger.message(problem, titleApp(), MessageIcon::Warning);
        m_password->setFocus();
        return;
    }
    if (m_repeat->text() != m_password->text()) {
        m_messenger.message(tr("The two passwords are not the same."), titleApp(),
                            MessageIcon::Warning);
        // Only the repeat field is cleared on a mismatch; the first entry stays for the user to
        // type again.
        m_repeat->clear();
        m_repeat->setFocus();
        return;
    }
    // Reached only when both checks pass, so this is the one path that closes the dialog as
    // Accepted.
    QDialog::accept();
}

std::optional<QString> AdministratorPasswordDialog::ask(Messenger &messenger, QWidget *parent)
{
    AdministratorPasswordDialog dialog(messenger, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The password is read before the fields are cleared, so clearing them does not empty the
    // returned text.
    const QString password = dialog.password();
    dialog.passwordField()->clear();
    dialog.repeatField()->clear();
    return password;
}

} // namespace kest
