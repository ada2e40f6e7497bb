#pragma once

#include "expected/ExpectedVisit.h"
#include "masters/Employee.h"

#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSqlError;
class QTableWidget;
class QTimeEdit;

namespace kest {

struct DeskContext;

// Tools > Expected Visitors: the visits announced for today and the coming days (up to the
// date chosen), whatever their state. A visit chosen in the list fills the fields below, where
// it is changed or cancelled, or a new one announced; a file of visits is imported. Opening the
// window makes the visits of days gone by that nobody welcomed no-shows.
class ExpectedVisitsWindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDaysAhead = 14; // how far the list reaches when opened

    explicit ExpectedVisitsWindow(DeskContext &ctx, QWidget *parent = nullptr);

    // Marks the no-shows, reads the hosts and the visits again, and empties the fields.
    void reload();

    // The buttons' work.
    void announceVisit();
    void changeVisit();
    void cancelVisit();
    void askAndImport();
    // Reads the file and stores its visits: all of them when every line is good; the good
    // lines only when the desk says so after seeing the bad ones; none otherwise.
    void importFile(const QString &path);

    const QList<ExpectedVisit> &visits() const { return m_visits; }

Q_SIGNALS:
    // New visits were stored (announced here or imported): their numbers.
    void visitsAnnounced(const QList<qint64> &visitIds);

private:
    void readVisits();
    void showChosen();
    std::optional<ExpectedVisit> readFields() const;
    // Says why a visit was refused; true when it was.
    bool refused(const std::optional<ExpectedCheck> &check);
    // Shows a database failure; true when there was one.
    bool failed(const QSqlError &error);
    void select(qint64 id);
    QString hostName(const QString &employeeId) const;

    DeskContext &m_ctx;
    QTableWidget *m_grid;
    QDateEdit *m_showUntil;
    QLineEdit *m_firstName;
    QLineEdit *m_middleName;
    QLineEdit *m_lastName;
    QLineEdit *m_company;
    QLineEdit *m_telephone;
    QLineEdit *m_email;
    QComboBox *m_host;
    QComboBox *m_purpose;
    QDateEdit *m_date;
    QCheckBox *m_hasTime;
    QTimeEdit *m_from;
    QTimeEdit *m_until;
    QLineEdit *m_items;
    QLineEdit *m_note;
    QLineEdit *m_address;
    QPushButton *m_add;
    QPushButton *m_change;
    QPushButton *m_cancel;
    QPushButton *m_import;
    QPushButton *m_close;
    QList<ExpectedVisit> m_visits;
    QList<Employee> m_hosts;
};

// Opens the window (one per parent), its list read anew.
ExpectedVisitsWindow *openExpectedVisits(DeskContext &ctx, QWidget *parent);

} // namespace kest
