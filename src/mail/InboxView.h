#pragma once

#include "mail/MailMessage.h"

#include <QList>
#include <QWidget>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;

namespace kest {

// The desk's inbox beside the visitor entry fields: the caption lblMessageInbox, the unread
// subjects (Messages), the chosen message's sender, subject and date (lblmsginfo) and its
// text (txtMsgBody), and a busy bar while mail is on its way.
class InboxView : public QWidget
{
    Q_OBJECT
public:
    explicit InboxView(QWidget *parent = nullptr);

    // Lists the subjects in the order given. When there is at least one, the first is chosen
    // and shown; an empty list leaves the caption and the text as they were.
    void setMessages(const QList<InboxMessage> &messages);
    const QList<InboxMessage> &messages() const { return m_messages; }
    // Shows the message at `row` of the list (a click on its subject does the same).
    void showMessage(int row);
    void setBusy(bool busy, const QString &what = {});

    QListWidget *list() const { return m_list; }
    QLabel *infoLabel() const { return m_info; }
    QPlainTextEdit *bodyView() const { return m_body; }

    // The three-line caption of a message.
    static QString captionOf(const InboxMessage &message);

Q_SIGNALS:
    // A message's text has been shown: it counts as read from now on.
    void messageShown(qint64 uid);

private:
    QLabel *m_heading;
    QListWidget *m_list;
    QLabel *m_info;
    QPlainTextEdit *m_body;
    QProgressBar *m_busy;
    QList<InboxMessage> m_messages;
};

} // namespace kest
