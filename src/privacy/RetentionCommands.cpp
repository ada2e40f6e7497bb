/*
 * Puts the retention setting and the anonymising in front of the administrator. RetentionDialog
 * shows the days and will not close on text that is not a number of days. RetentionCommands reads
 * the setting first on every path. It then stores a changed value, or asks before anonymising old
 * visits, or anonymises without asking at session start.
 */
#include "privacy/RetentionCommands.h"

#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"
#include "privacy/Retention.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kest {

RetentionDialog::RetentionDialog(std::optional<int> days, Messenger &messenger, QWidget *parent)
    : QDialog(parent)
    , m_messenger(messenger)
    , m_days(makeLineEdit(this, QStringLiteral("txtRetentionDays"), 5))
{
    setObjectName(QStringLiteral("frmRetention"));
    setWindowTitle(tr("Retention"));
    // The validator lets 0 through while typing; days() reads 0 as off, and accept() then refuses
    // it because the field is not empty.
    m_days->setValidator(new QIntValidator(0, RetentionSetting::kLongestDays, m_days));
    if (days)
        m_days->setText(QString::number(*days));
    auto *explanation = new QLabel(
        tr("Visits older than this many days are made anonymous: the visitor's names, company, "
           "address and telephone are replaced. Leave it empty to keep visits as they are."),
        this);
    explanation->setWordWrap(true);
    auto *form = new QFormLayout;
    form->addRow(makeLabel(this, tr("&Days"), m_days), m_days);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &RetentionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RetentionDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

std::optional<int> RetentionDialog::days() const
{
    bool number = false;
    const int days = m_days->text().trimmed().toInt(&number);
    if (!number || days <= 0)
        return std::nullopt;
    return days;
}

void RetentionDialog::accept()
{
    const QString typed = m_days->text().trimmed();
    // Only a text that is not empty and does not read as days is refused; an empty field closes
    // the dialog as off.
    if (!typed.isEmpty() && !days()) {
        m_messenger.message(tr("Enter the days as a number from 1 to %1, or leave the field "
                               "empty for no retention.")
                                .arg(RetentionSetting::kLongestDays),
                            titleVersion(), MessageIcon::Information);
        m_days->setFocus();
        return;
    }
    QDialog::accept();
}

RetentionCommands::RetentionCommands(DeskContext &ctx, QWidget *parent)
    : m_ctx(ctx)
    , m_parent(parent)
{
}

// The outer none means the read failed and was already reported; an inner none means retention is
// off, which each caller handles on its own.
std::optional<std::optional<int>> RetentionCommands::readDays()
{
    const auto days = RetentionSetting(m_ctx.db).days();
    if (!days.ok()) {
        m_ctx.messenger.message(days.error.text(), titleApp(), MessageIcon::Critical);
        return std::nullopt;
    }
    return days.value;
}

void RetentionCommands::askAndSetRetention()
{
    const auto days = readDays();
    if (!days)
        return;
    RetentionDialog dialog(*days, m_ctx.messenger, m_parent);
    // Comparing with the value just read means that OK without a change, such as 365 kept as 365,
    // stores nothing and writes no audit entry.
    if (dialog.exec() != QDialog::Accepted || dialog.days() == *days)
        return;
    const DbStatus stored =
        RetentionSetting(m_ctx.db, m_ctx.session.userName).setDays(dialog.days());
    if (!stored.ok())
        m_ctx.messenger.message(stored.error.text(), titleApp(), MessageIcon::Critical);
}

void RetentionCommands::askAndAnonymise()
{
    const auto days = readDays();
    if (!days)
        return;
    if (!*days) {
        m_ctx.messenger.message(tr("No retention is set. Set the days first (Admin > "
                                   "Retention...)."),
                                titleVersion(), MessageIcon::Information);
        return;
    }
    // The cutoff is worked out here the same way anonymiseOlderThan works out its own, so the date
    // asked about matches the visits changed; visits dated on the cutoff itself are kept.
    const QDate cutoff = m_ctx.clock.today().addDays(-**days);
    if (!m_ctx.messenger.askYesNo(
            tr("Make the visits before %1 anonymous? Their visitors' names, company, address and "
               "telephone are replaced for good.")
                .arg(cutoff.toString(QStringLiteral("dd-MM-yyyy"))),
            titleVersion(), MessageIcon::Question))
        return;
    anonymise(**days, false);
}

void RetentionCommands::anonymiseAtSessionStart()
{
    const auto days = RetentionSetting(m_ctx.db).days();
    // Retention that cannot be read now is tried again at the next session.
    if (!days.ok() || !days.value)
        return;
    anonymise(*days.value, true);
}

void RetentionCommands::anonymise(int days, bool quietWhenNone)
{
    // The anonymising runs to its end inside this call, so the wait cursor covers every batch; it
    // is restored before any message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto done = VisitAnonymiser(m_ctx.db, m_ctx.session.userName)
                          .anonymiseOlderThan(days, m_ctx.clock.today());
    QApplication::restoreOverrideCursor();
    if (!done.ok()) {
        m_ctx.messenger.message(done.error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    // At session start a count of 0 says nothing; from the menu it is reported as "...: 0.".
    if (done.value == 0 && quietWhenNone)
        return;
    m_ctx.messenger.message(
        tr("Visits older than %1 days made anonymous: %2.").arg(days).arg(done.value),
        titleVersion(), MessageIcon::Information);
}

} // namespace kest
