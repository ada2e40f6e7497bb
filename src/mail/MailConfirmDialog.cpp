/*
 * Builds a modal preview of a mail notice: the recipient and subject in a form, the body in a
 * read-only fixed-width view, and Send and Cancel buttons wired to accept and reject. confirm runs
 * it and reports whether Send was chosen.
 */
#include "mail/MailConfirmDialog.h"

#include "desk/Titles.h"
#include "mail/MailNotice.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest {

namespace {
// The notice's blanks start a new item every 72 characters or so: the width it is read at.
constexpr int kBodyColumns = 72;
} // namespace

MailConfirmDialog::MailConfirmDialog(const MailNotice &notice, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgConfirmMail"));
    setWindowTitle(titleVersion());
    auto *to = new QLabel(notice.to, this);
    to->setObjectName(QStringLiteral("lblMailTo"));
    auto *subject = new QLabel(notice.subject, this);
    subject->setObjectName(QStringLiteral("lblMailSubject"));
    auto *body = new QPlainTextEdit(notice.body, this);
    body->setObjectName(QStringLiteral("txtMailBody"));
    body->setReadOnly(true);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    body->setFont(fixed);
    body->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Breaking anywhere rather than at spaces keeps the wrap points at fixed column counts, so the
    // notice's padding blanks push each item to the start of a line.
    body->setWordWrapMode(QTextOption::WrapAnywhere);
    // The width of 74 'M' glyphs (72 columns plus 2 of slack) and both frame edges, so at least 72
    // characters fit on a line before it wraps.
    body->setMinimumWidth(
        QFontMetrics(fixed).horizontalAdvance(QString(kBodyColumns + 2, QLatin1Char('M')))
        + 2 * body->frameWidth());

    auto *form = new QFormLayout;
    form->addRow(tr("To:"), to);
    form->addRow(tr("Subject:"), subject);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *send = buttons->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
    send->setObjectName(QStringLiteral("cmdSendMail"));
    // As the default button, Send is what Enter triggers.
    send->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancelMail"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(body, 1);
    layout->addWidget(buttons);
}

bool MailConfirmDialog::confirm(const MailNotice &notice, QWidget *parent)
{
    MailConfirmDialog dialog(notice, parent);
    // Closing the window and Cancel both reject, so anything but Send gives false.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace kest
