/*
 * Sets a desk user's password from the command line. runOnTerminal checks the name and the
 * database location first. It then reads the password, twice and with echo off when standard input
 * is a terminal, and checks it before opening the database. The password is passed to run() as a
 * one-line stream, so run() treats typed and piped input alike and stores it through
 * UserAccounts::setPassword. Each path ends in one of the exit codes kDone, kRefused or
 * kDatabaseError.
 */
#include "session/SetPasswordCommand.h"

#include "data/Database.h"
#include "session/Scramble.h"
#include "session/UserAccounts.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTextStream>
#include <optional>

#ifdef Q_OS_UNIX
#include <termios.h>
#include <unistd.h>
#endif

namespace kest {

namespace {

// Switches the terminal's echo off while a password is typed, and back on afterwards.
class HiddenInput
{
public:
    HiddenInput()
    {
#ifdef Q_OS_UNIX
        // Echo is changed only when standard input is a terminal whose settings could be read, so
        // piped input and non-Unix systems run unchanged.
        m_active = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (m_active) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            // TCSAFLUSH also drops any input typed before the switch.
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
#endif
    }
    ~HiddenInput()
    {
#ifdef Q_OS_UNIX
        if (m_active)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
#endif
    }
    // The class cannot be copied, so the saved settings are restored exactly once.
    HiddenInput(const HiddenInput &) = delete;
    HiddenInput &operator=(const HiddenInput &) = delete;

    bool onTerminal() const { return m_active; }

private:
    bool m_active = false;
#ifdef Q_OS_UNIX
    termios m_saved{};
#endif
};

// One line of standard input; no value at the end of the input.
std::optional<QString> readPassword(QTextStream &in, QTextStream &err, const QString &prompt,
                                    bool onTerminal)
{
    // The prompt goes to standard error, and only on a terminal, so piped runs print nothing
    // extra.
    if (onTerminal)
        err << prompt << Qt::flush;
    QString line;
    const bool got = in.readLineInto(&line);
    // With echo off, the typed Enter shows no new line, so one is written here.
    if (onTerminal)
        err << Qt::endl;
    if (!got)
        return std::nullopt;
    return line;
}

} // namespace

QString SetPasswordCommand::userNameProblem(const QString &userName)
{
    // The name is trimmed first, so blanks around it are allowed. The match then needs 4 to 25
    // ASCII letters, so "ab" and "ab1de" are both refused.
    static const QRegularExpression letters(QStringLiteral("^[A-Za-z]{4,25}$"));
    if (!letters.match(userName.trimmed()).hasMatch())
        return QStringLiteral("a user name is 4 to 25 letters (A to Z), nothing else");
    return {};
}

int SetPasswordCommand::run(const QString &userName, UserAccounts &accounts, QTextStream &in,
                            QTextStream &out, QTextStream &err)
{
    const QString name = userName.trimmed();
    if (const QString problem = userNameProblem(name); !problem.isEmpty()) {
        err << "kest: " << problem << Qt::endl;
        return kRefused;
    }
    QString password;
    // Only the first line of the input is the password, and it is checked as read, with no
    // trimming.
    if (!in.readLineInto(&password)) {
        err << "kest: no password was given on standard input" << Qt::endl;
        return kRefused;
    }
    if (const QString problem = UserAccounts::newPasswordProblem(password); !problem.isEmpty()) {
        err << "kest: " << problem << Qt::endl;
        return kRefused;
    }
    // No desk user is logged in here: the audit entry names the command.
    const auto set = accounts.setPassword(name, password, QStringLiteral("kest --set-password"));
    if (!set.ok()) {
        err << "kest: the password of " << name << " could not be stored: " << set.error.text()
            << Qt::endl;
        return kDatabaseError;
    }
    if (set.value == UserAccounts::Setting::Created)
        out << "User " << name << " created." << Qt::endl;
    else
        out << "Password of " << name << " changed." << Qt::endl;
    return kDone;
}

int SetPasswordCommand::runOnTerminal(const QString &userName, const QString &location,
                                      const Settings &settings)
{
    QTextStream in(stdin);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (const QString problem = userNameProblem(userName); !problem.isEmpty()) {
        err << "kest: " << problem << Qt::endl;
        return kRefused;
    }

    // A location that cannot work is told before a password is typed; the database is
    // opened (and a new file created) only for a password that will be stored.
    const DatabaseLocation where = DatabaseLocation::parse(location);
    if (const QString problem = Database::problemBeforeOpening(where); !problem.isEmpty()) {
        err << "kest: " << problem << Qt::endl;
        return kDatabaseError;
    }
    const int code = [&] {
        std::optional<QString> typed;
        {
            // The inner block ends HiddenInput as soon as the password is read, so echo is back on
            // before the database is opened.
            HiddenInput hidden;
            typed =
                readPassword(in, err, QStringLiteral("Password for %1: ").arg(userName.trimmed()),
                             hidden.onTerminal());
            // The second line must equal the first; a missing second line comes back as nullopt
            // and also counts as different. Piped input reads one line only.
            if (typed && hidden.onTerminal()
                && readPassword(in, err, QStringLiteral("Again: "), true) != typed) {
                err << "kest: the two passwords are not the same" << Qt::endl;
                return kRefused;
            }
        }
        if (!typed) {
            err << "kest: no password was given on standard input" << Qt::endl;
            return kRefused;
        }
        if (const QString problem = UserAccounts::newPasswordProblem(*typed); !problem.isEmpty()) {
            err << "kest: " << problem << Qt::endl;
            return kRefused;
        }
        // This point is reached only with a password that passed the checks, so a refused password
        // never creates a database file.
        const Database::Opened opened = Database::open(where);
        if (!opened.ok()) {
            err << "kest: " << opened.error << Qt::endl;
            return kDatabaseError;
        }
        UserAccounts accounts(opened.db, scrambleKey(settings));
        // The trailing newline lets run() read the password back with readLineInto as one line,
        // just as it would from standard input.
        QString line = *typed + QLatin1Char('\n');
        QTextStream given(&line, QIODevice::ReadOnly);
        return run(userName, accounts, given, out, err);
    }();
    return code;
}

} // namespace kest
