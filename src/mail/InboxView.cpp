/*
 * Builds the inbox panel and keeps its list and its detail fields in step. setMessages stores the
 * messages and fills the list with their subjects in the same order, so a list row is also an
 * index into m_messages. A click, or setMessages for the first message, calls showMessage, which
 * fills the caption and the text and emits messageShown with the message's uid. setBusy changes
 * only the bar's text and whether it shows.
 */
#include "mail/InboxView.h"

#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kest {

InboxView::InboxView(QWidget *parent)
    : QWidget(parent)
    , m_heading(new QLabel(tr("Inbox"), this))
    , m_list(new QListWidget(this))
    , m_info(new QLabel(this))
    , m_body(new QPlainTextEdit(this))
    , m_busy(new QProgressBar(this))
{
    setObjectName(QStringLiteral("inboxView"));
    m_heading->setObjectName(QStringLiteral("lblMessageInbox"));
    m_list->setObjectName(QStringLiteral("Messages"));
    m_info->setObjectName(QStringLiteral("lblmsginfo"));
    m_info->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_info->setWordWrap(true);
    m_body->setObjectName(QStringLiteral("txtMsgBody"));
    m_body->setReadOnly(true);
    m_busy->setObjectName(QStringLiteral("mailBusy"));
    m_busy->setRange(0, 0); // no end known: the bar just moves
    m_busy->setTextVisible(true);
    m_busy->hide();
    m_heading->setBuddy(m_list);
    QFont heading = m_heading->font();
    heading.setBold(true);
    m_heading->setFont(heading);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_heading);
    layout->addWidget(m_busy);
    // The list and the text share the spare height 1:2.
    layout->addWidget(m_list, 1);
    layout->addWidget(m_info);
    layout->addWidget(m_body, 2);

    // Only a click shows a message: moving the current row with the keyboard emits no itemClicked,
    // so caption and text stay.
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { showMessage(m_list->row(item)); });
}

// The date uses yyyy/MM/dd HH:mm on a 24-hour clock; sender "Gate" and subject "Visit" give the
// lines "From: Gate" and "Subj:Visit" above it.
QString InboxView::captionOf(const InboxMessage &message)
{
    // Three lines; "Subj:" goes without a blank.
    return QStringLiteral("From: ") + message.senderName + QLatin1Char('\n')
        + QStringLiteral("Subj:") + message.subject + QLatin1Char('\n') + QStringLiteral("Date: ")
        + message.received.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

void InboxView::setMessages(const QList<InboxMessage> &messages)
{
    m_messages = messages;
    m_list->clear();
    for (const InboxMessage &message : messages)
        m_list->addItem(message.subject);
    if (!m_messages.isEmpty()) {
        // Setting the current row does not show anything by itself, so showMessage(0) is called
        // explicitly, which marks the first message as read as soon as the list is set.
        m_list->setCurrentRow(0);
        showMessage(0);
    }
}

void InboxView::showMessage(int row)
{
    // A row of -1, which QListWidget::row gives for an item not in the list, or a row past the
    // stored messages is ignored.
    if (row < 0 || row >= m_messages.size())
        return;
    const InboxMessage &message = m_messages.at(row);
    m_info->setText(captionOf(message));
    m_body->setPlainText(message.body);
    // Emitted on every show, so clicking the same subject again sends its uid again.
    Q_EMIT messageShown(message.uid);
}

void InboxView::setBusy(bool busy, const QString &what)
{
    // The text is set even when hiding; an empty `what` leaves the bar with no text.
    m_busy->setFormat(what);
    m_busy->setVisible(busy);
}

} // namespace kest
