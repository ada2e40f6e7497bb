#pragma once

#include "desk/Panel.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QTableView;

namespace kest {

class VisitGridModel;

// frmSearchInfo: finds stored visits by visitor, employee or telephone number inside a range
// of meeting dates and shows them in the grid. Its drop-down lists offer values of earlier
// visits, narrowed as the user moves from field to field.
class SearchPanel : public Panel
{
    Q_OBJECT
public:
    explicit SearchPanel(DeskContext &ctx, QWidget *parent = nullptr);

    // Shows the panel and adds the stored first names and telephone numbers to their lists.
    void open() override;

    // Search: fills the grid when a first name, an employee id or a telephone number is given.
    void search();
    // Empties the fields and lists, blanks the grid and lists the first names and telephone
    // numbers afresh.
    void refresh();
    // Writes what the grid shows to a CSV file; false (after a message) when it cannot.
    bool exportCsv(const QString &path);

    VisitGridModel *gridModel() const { return m_model; }

    // "Reprint": the pass of the visit chosen in the grid printed again, "COPY n" on it.
    void reprintChosen();
    // "Void Pass": the pass of the visit chosen in the grid voided, with a reason asked for.
    void voidChosen();
    // The printer "Reprint" uses; none (the default) means the system's default printer.
    void setSlipPrinter(QPrinter *printer) { m_slipPrinter = printer; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    void askAndExportCsv();

    // The look-ups that run when the visitor fields and the employee id gain or lose focus.
    void middleNameGainsFocus();
    void middleNameLosesFocus();
    void lastNameGainsFocus();
    void lastNameLosesFocus();
    void employeeIdLosesFocus();

    void appendStartLists();
    void sizeColumns();

    QComboBox *m_firstName;
    QComboBox *m_middleName;
    QComboBox *m_lastName;
    QComboBox *m_telephone;
    QComboBox *m_company;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QLineEdit *m_employeeId;
    QLineEdit *m_employeeFirstName;
    QLineEdit *m_employeeMiddleName;
    QLineEdit *m_employeeLastName;
    QLineEdit *m_employeeDepartment;
    QPlainTextEdit *m_address;
    QLabel *m_addressLabel;
    QPushButton *m_search;
    QPushButton *m_refresh;
    QPushButton *m_exit;
    QPushButton *m_exportCsv;
    QTableView *m_grid;
    VisitGridModel *m_model;
    QPushButton *m_reprint;
    QPushButton *m_voidPass;
    QPrinter *m_slipPrinter = nullptr;

    // The gate pass number of the visit chosen in the grid; 0 (after saying so) when none.
    qint64 chosenPass();
};

} // namespace kest
