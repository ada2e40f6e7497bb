/*
 * Builds the employee entry panel: six labelled inputs in a grid, five buttons, Tab and Enter
 * moves, and two focus-out hooks. Leaving the id loads the stored employee into the fields, and
 * leaving the mail address refills the department list. Add, Update and Delete build a
 * MasterChanges with the session user, and refused() turns a failure or refusal into a message.
 * refresh empties the fields and the department list. It runs after a successful add or update,
 * after Delete unless the database fails, on Exit and on open.
 */
#include "masters/EmployeePanel.h"

#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"
#include "input/Email.h"
#include "input/EnterMoves.h"
#include "input/FocusEvents.h"
#include "masters/DepartmentStore.h"
#include "masters/EmployeeStore.h"
#include "masters/MasterChanges.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest {

EmployeePanel::EmployeePanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmEmployeeInformation"), tr("EMPLOYEE INFORMATION"), parent)
    , m_id(makeLineEdit(this, QStringLiteral("txtEmp_Id"), 0, tr("Fill the employee Id")))
    , m_firstName(
          makeLineEdit(this, QStringLiteral("txtEmpFirst_Name"), 0, tr("Employee first name")))
    , m_middleName(
          makeLineEdit(this, QStringLiteral("txtEmpMiddle_Name"), 0, tr("Employee middle name")))
    , m_lastName(makeLineEdit(this, QStringLiteral("txtEmpLast_Name"), 0, tr("Employee last name")))
    , m_mailAddress(makeLineEdit(this, QStringLiteral("txtEmpMail_Id"), 0, tr("Employee mail id")))
    , m_department(makeComboBox(this, QStringLiteral("cmbDept_code"), true,
                                tr("Select the employee department")))
    , m_add(makeButton(this, QStringLiteral("cmdEmployeeAdd"), tr("Add")))
    , m_update(makeButton(this, QStringLiteral("cmdEmployeeUpdate"), tr("Update")))
    , m_delete(makeButton(this, QStringLiteral("cmdEmployeeDelete"), tr("Delete")))
    , m_refresh(makeButton(this, QStringLiteral("Command1"), tr("Refresh")))
    , m_exit(makeButton(this, QStringLiteral("cmdEmployeeExit"), tr("Exit")))
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    // The row order here is the grid order, with the label in column 0 and the input in column 1;
    // for example, the mail address lands in row 4.
    const QList<std::pair<QString, QWidget *>> rows = {
        {tr("Emp ID"), m_id},
        {tr("Emp First Name"), m_firstName},
        {tr("Emp Middle Name"), m_middleName},
        {tr("Emp Last Name"), m_lastName},
        {tr("Emp MailId"), m_mailAddress},
        {tr("Emp Department Code"), m_department},
    };
    for (int row = 0; row < rows.size(); ++row) {
        grid->addWidget(makeLabel(this, rows[row].first, rows[row].second), row, 0);
        grid->addWidget(rows[row].second, row, 1);
    }
    m_id->setMinimumWidth(280);
    body()->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *button : {m_add, m_update, m_delete, m_refresh, m_exit})
        buttons->addWidget(button);
    body()->addLayout(buttons);

    // Tab runs down the form from the id to the department.
    setTabOrder(m_id, m_firstName);
    setTabOrder(m_firstName, m_middleName);
    setTabOrder(m_middleName, m_lastName);
    setTabOrder(m_lastName, m_mailAddress);
    setTabOrder(m_mailAddress, m_department);

    // Enter in the last name does not move on: the operator uses Tab there.
    enterMoves().add(m_id, m_firstName);
    enterMoves().add(m_firstName, m_middleName);
    enterMoves().add(m_middleName, m_lastName);
    enterMoves().add(m_mailAddress, m_department);

    // These fire only when the focus leaves the field, not on each edit.
    FocusEvents::onFocusOut(m_id, [this] { loadEmployee(); });
    // Leaving the mail address empties the department choice and offers the codes afresh, so the
    // department is chosen after the mail address.
    FocusEvents::onFocusOut(m_mailAddress, [this] { refillDepartments(); });

    connect(m_add, &QPushButton::clicked, this, &EmployeePanel::add);
    connect(m_update, &QPushButton::clicked, this, &EmployeePanel::update);
    connect(m_delete, &QPushButton::clicked, this, &EmployeePanel::remove);
    connect(m_refresh, &QPushButton::clicked, this, &EmployeePanel::refresh);
    connect(m_exit, &QPushButton::clicked, this, &EmployeePanel::exit);
}

// The focus is set before refresh, which leaves it in the id.
void EmployeePanel::open()
{
    showAlone();
    m_id->setFocus();
    refresh();
}

// Adds to whatever the list already holds without clearing it first, unlike refillDepartments.
void EmployeePanel::appendDepartmentCodes()
{
    const auto codes = DepartmentStore(ctx().db).codes();
    if (!codes.ok()) {
        reportFailure(codes.error.text());
        return;
    }
    m_department->addItems(codes.value);
}

// Fields follow Employee's order: id, first, middle, last, department, mail. The department is the
// combo box's current text, whether typed or picked.
Employee EmployeePanel::typed() const
{
    return {m_id->text(),       m_firstName->text(),         m_middleName->text(),
            m_lastName->text(), m_department->currentText(), m_mailAddress->text()};
}

void EmployeePanel::reportFailure(const QString &text)
{
    ctx().messenger.message(text, titleVersion(), MessageIcon::Critical);
}

void EmployeePanel::loadEmployee()
{
    // The id is passed as typed; the store matches it whatever its case.
    const auto loaded = EmployeeStore(ctx().db).load(m_id->text());
    if (!loaded.ok()) {
        reportFailure(loaded.error.text());
        return;
    }
    // When load gives no employee, the fields keep what was typed.
    if (!loaded.value)
        return;
    const Employee &employee = *loaded.value;
    m_firstName->setText(employee.firstName);
    m_middleName->setText(employee.middleName);
    m_lastName->setText(employee.lastName);
    m_mailAddress->setText(employee.mailAddress);
    // The code goes into the edit text rather than being picked from the list, which refresh may
    // have emptied.
    m_department->setEditText(employee.departmentCode);
}

void EmployeePanel::refillDepartments()
{
    // Items and edit text are cleared first, so a failed read leaves the list empty.
    m_department->clear();
    m_department->setEditText(QString());
    const auto codes = DepartmentStore(ctx().db).codes();
    if (!codes.ok()) {
        reportFailure(codes.error.text());
        return;
    }
    // The list is offered, nothing is chosen from it: the first code would otherwise become
    // the employee's department without the operator picking it.
    m_department->addItems(codes.value);
    m_department->setCurrentIndex(-1);
    m_department->setEditText(QString());
}

bool EmployeePanel::refused(const MasterChanges::Result &result)
{
    // A database failure is checked before any refusal and counts as refused, so callers skip
    // their success message.
    if (result.failed()) {
        reportFailure(result.error.text());
        return true;
    }
    if (!result.refused())
        return false;
    switch (*result.refusal) {
    case MasterChanges::Refusal::InvalidMail:
        ctx().messenger.message(tr("Enter the Correct Mail ID!"), titleVersion(),
                                MessageIcon::Information);
        break;
    case MasterChanges::Refusal::InvalidEntry:
        // Unlike the other messages here, this one passes no icon.
        ctx().messenger.message(tr("Fill the valid entry"), titleApp());
        break;
    case MasterChanges::Refusal::UnknownId:
        // Nothing was changed: the fields stay for the operator to correct the id.
        ctx().messenger.message(tr("No employee has the Emp ID \"%1\".").arg(m_id->text()),
                                titleVersion(), MessageIcon::Information);
        break;
    }
    return true;
}

void EmployeePanel::add()
{
    // On refusal the fields stay as typed; only a success empties them.
    if (refused(MasterChanges(ctx().db, ctx().session.userName).addEmployee(typed())))
        return;
    ctx().messenger.message(tr("Employee Information Inserted Successfully"), titleVersion(),
                            MessageIcon::Information);
    refresh();
}

void EmployeePanel::update()
{
    if (refused(MasterChanges(ctx().db, ctx().session.userName).updateEmployee(typed())))
        return;
    ctx().messenger.message(tr("Record Updated Successfully!"), titleVersion(),
                            MessageIcon::Information);
    refresh();
}

void EmployeePanel::remove()
{
    // Answering No skips the delete, but the fields are still emptied below.
    if (ctx().messenger.askYesNo(tr("Are you sure you want to delete Employee details ?"),
                                 titleVersion(), MessageIcon::Question)) {
        const auto removed =
            MasterChanges(ctx().db, ctx().session.userName).removeEmployee(m_id->text());
        // A database failure is reported and returns before refresh, so the typed fields stay.
        if (removed.failed()) {
            reportFailure(removed.error.text());
            return;
        }
        // An unknown id is named; either way the panel is emptied after a Delete.
        if (!refused(removed))
            ctx().messenger.message(tr("! Employee Details Deleted !"), titleApp());
    }
    refresh();
}

void EmployeePanel::refresh()
{
    for (QLineEdit *field : {m_id, m_firstName, m_lastName, m_middleName, m_mailAddress})
        field->clear();
    // The department list is emptied too, so codes come back only when the mail address is left or
    // appendDepartmentCodes runs.
    m_department->clear();
    m_department->setEditText(QString());
}

void EmployeePanel::exit()
{
    // Hidden first, then emptied, so the next open starts blank.
    hidePanel();
    refresh();
}

} // namespace kest
