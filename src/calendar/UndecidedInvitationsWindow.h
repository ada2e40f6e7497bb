#pragma once

#include "calendar/CalendarMailbox.h"
#include "mail/VisitorNotice.h"
#include "masters/Employee.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kest {

struct DeskContext;
class HostField;
class MailJob;
class MailPassword;

// Tools > Undecided Invitations: the calendar invitations in the desk's mailbox that the desk
// must decide on (the organizer is no employee, or someone else sent it). The receptionist
// chooses one and its host, then Accept stores its visits with that host, or Discard stores
// nothing; either way the message is marked read. An accept the checks refuse is told and
// stays. The mailbox is read and marked off the GUI thread.
class UndecidedInvitationsWindow : public QWidget
{
    Q_OBJECT
public:
    UndecidedInvitationsWindow(DeskContext &ctx, MailPassword &password, QWidget *parent = nullptr);
    ~UndecidedInvitationsWindow() override;

    // Reads the mailbox again and lists what is left for the desk.
    void reload();
    bool isReading() const;

    // The buttons' work, on the invitation chosen in the list.
    void acceptChosen();
    void discardChosen();

    const QList<CalendarMessageOutcome> &undecided() const { return m_left; }

    // How a password is asked for when no keyring has it (default: the desk's password box).
    VisitorNotice::AskPassword askPassword;

Q_SIGNALS:
    // The mailbox has been read (or reading it failed) and the list shows the result.
    void listRead();
    // An accepted invitation stored visits new to the desk: their numbers.
    void visitsAnnounced(const QList<qint64> &visitIds);

private:
    void showList();
    void showChosen();
    int chosenRow() const;
    // Takes the decided message off the list and marks it read in the mailbox.
    void settle(int row);
    void markNextRead();

    DeskContext &m_ctx;
    MailPassword &m_password;
    MailJob *m_readJob;
    MailJob *m_markJob;
    std::optional<MailAccount> m_account;
    QTableWidget *m_grid;
    QLabel *m_status;
    HostField *m_hostField;
    QPushButton *m_accept;
    QPushButton *m_discard;
    QPushButton *m_readAgain;
    QPushButton *m_close;
    QList<CalendarMessageOutcome> m_left;
    QList<qint64> m_toMark; // decided messages waiting to be marked read
    QString m_hostId; // the host chosen in the Host field
};

// Opens the window (one per parent) and reads the mailbox.
UndecidedInvitationsWindow *openUndecidedInvitations(DeskContext &ctx, MailPassword &password,
                                                     QWidget *parent);

} // namespace kest
