#pragma once

#include "calendar/CalendarMailbox.h"
#include "mail/VisitorNotice.h"

#include <QObject>

#include <functional>
#include <optional>

class QTimer;

namespace kest {

struct DeskContext;
class MailJob;
class MailPassword;
class Settings;

// Tools > Read Invitations: reads the desk's mailbox for calendar invitations off the GUI
// thread, applies them to the expected visits, tells the desk what came of them and marks read
// what was handled. While someone is logged in it also runs every few minutes, as the desk's
// setting asks (0: never), without asking for a password and telling only when invitations
// were found. When some are left for the desk to decide, the result offers their window.
class ReadInvitationsCommand : public QObject
{
    Q_OBJECT
public:
    ReadInvitationsCommand(DeskContext &ctx, MailPassword &password, QObject *parent = nullptr);
    ~ReadInvitationsCommand() override;

    // The desk settings: how often the mailbox is read while someone is logged in (minutes, 0:
    // never), and for how many days a repeated meeting's visits are stored.
    static constexpr const char *kEveryMinutesKey = "Calendar/ReadEveryMinutes";
    static constexpr const char *kDaysAheadKey = "Calendar/DaysAhead";
    static constexpr int kDefaultDaysAhead = 14;
    // The days ahead the desk's settings ask for, within what a reading stores.
    static int daysAhead(const Settings &settings);

    // The menu item: reads now, and always tells the result.
    void run();
    // Someone logged in, or off: the reading every few minutes starts or stops.
    void sessionStarted();
    void sessionEnded();

    bool isBusy() const;
    bool isScheduled() const;

    // How a password is asked for when no keyring has it (default: a password box).
    std::function<std::optional<QString>(const QString &userName)> askPassword;

Q_SIGNALS:
    // The mailbox has been read and the invitations applied, or reading it failed.
    void finished();
    // Invitations brought visits new to the desk: their numbers (before finished).
    void visitsAnnounced(const QList<qint64> &visitIds);
    // Some invitations were left for the desk to decide, and the desk asked to see them (before
    // finished).
    void undecidedWanted();

private:
    void start(bool byHand);
    void applyFetched(const CalendarMailbox::Fetched &fetched, const MailAccount &account,
                      bool byHand);

    DeskContext &m_ctx;
    MailPassword &m_password;
    MailJob *m_job;
    MailJob *m_markJob;
    QTimer *m_timer;
};

} // namespace kest
