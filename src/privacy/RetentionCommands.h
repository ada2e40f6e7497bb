#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <optional>

class QLineEdit;
class QWidget;

namespace kest {

struct DeskContext;
class Messenger;

// "Retention...": the days visits keep their visitors' personal data; empty for off.
class RetentionDialog : public QDialog
{
    Q_OBJECT
public:
    RetentionDialog(std::optional<int> days, Messenger &messenger, QWidget *parent = nullptr);

    // The days as typed (none: off).
    std::optional<int> days() const;
    QLineEdit *daysField() const { return m_days; }

    // OK: closes only with an empty field or a number of days.
    void accept() override;

private:
    Messenger &m_messenger;
    QLineEdit *m_days;
};

// The administrator's retention commands; the work is RetentionSetting's and VisitAnonymiser's.
class RetentionCommands
{
    Q_DECLARE_TR_FUNCTIONS(RetentionCommands)
public:
    RetentionCommands(DeskContext &ctx, QWidget *parent);

    // "Retention...": shows the days set and stores what the administrator changes.
    void askAndSetRetention();
    // "Anonymise old visits...": with retention set, asks and makes the older visits anonymous.
    void askAndAnonymise();
    // At the start of an administrator's session, when retention is set: makes the older
    // visits anonymous and says how many, when any.
    void anonymiseAtSessionStart();

private:
    // The days set; none when off or unreadable (said so).
    std::optional<std::optional<int>> readDays();
    void anonymise(int days, bool quietWhenNone);

    DeskContext &m_ctx;
    QWidget *m_parent;
};

} // namespace kest
