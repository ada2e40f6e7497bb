#include "masters/EmployeePanel.h"

#include "app/DeskContext.h"
#include "app/Form.h"
#include "app/Messenger.h"
#include "app/Titles.h"
#include "input/Email.h"
#include "input/EnterMoves.h"
#include "input/FocusEvents.h"
#include "masters/DepartmentStore.h"
#include "masters/EmployeeStore.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kest {

EmployeePanel::EmployeePanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmEmployeeInformation"), QStringLiteral("EMPLOYEE INFORMATION"),
            parent)
    , m_id(makeLineEdit(this, QStringLiteral("txtEmp_Id"), 0, QStringLiteral("Fill the employee Id")))
    , m_firstName(makeLineEdit(this, QStringLiteral("txtEmpFirst_Name"), 0,
                               QStringLiteral("Employee first name")))
    , m_middleName(makeLineEdit(this, QStringLiteral("txtEmpMiddle_Name"), 0,
                                QStringLiteral("Employee middle name")))
    , m_lastName(makeLineEdit(this, QStringLiteral("txtEmpLast_Name"), 0,
                              QStringLiteral("Employee last name")))
    , m_mailId(makeLineEdit(this, QStringLiteral("txtEmpMail_Id"), 0,
                            QStringLiteral("Employee mail id")))
    , m_deptCode(makeComboBox(this, QStringLiteral("cmbDept_code"), true,
                              QStringLiteral("Select the employee department")))
    , m_add(makeButton(this, QStringLiteral("cmdEmployeeAdd"), QStringLiteral("Add")))
    , m_update(makeButton(this, QStringLiteral("cmdEmployeeUpdate"), QStringLiteral("Update")))
    , m_delete(makeButton(this, QStringLiteral("cmdEmployeeDelete"), QStringLiteral("Delete")))
    , m_refresh(makeButton(this, QStringLiteral("Command1"), QStringLiteral("Refresh")))
    , m_exit(makeButton(this, QStringLiteral("cmdEmployeeExit"), QStringLiteral("Exit")))
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    const QList<std::pair<QString, QWidget *>> rows = {
        {QStringLiteral("Emp ID"), m_id},
        {QStringLiteral("Emp First Name"), m_firstName},
        {QStringLiteral("Emp Middle Name"), m_middleName},
        {QStringLiteral("Emp Last Name"), m_lastName},
        {QStringLiteral("Emp MailId"), m_mailId},
        {QStringLiteral("Emp Department Code"), m_deptCode},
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

    setTabOrder(m_id, m_firstName);
    setTabOrder(m_firstName, m_middleName);
    setTabOrder(m_middleName, m_lastName);
    setTabOrder(m_lastName, m_mailId);
    setTabOrder(m_mailId, m_deptCode);

    // Enter in the last name does not move on: the operator uses Tab there.
    enterMoves().add(m_id, m_firstName);
    enterMoves().add(m_firstName, m_middleName);
    enterMoves().add(m_middleName, m_lastName);
    enterMoves().add(m_mailId, m_deptCode);

    FocusEvents::onFocusOut(m_id, [this] { loadEmployee(); });
    FocusEvents::onFocusOut(m_mailId, [this] { refillDepartments(); });

    connect(m_add, &QPushButton::clicked, this, &EmployeePanel::add);
    connect(m_update, &QPushButton::clicked, this, &EmployeePanel::update);
    connect(m_delete, &QPushButton::clicked, this, &EmployeePanel::remove);
    connect(m_refresh, &QPushButton::clicked, this, &EmployeePanel::refresh);
    connect(m_exit, &QPushButton::clicked, this, &EmployeePanel::exit);
}

void EmployeePanel::open()
{
    showAlone();
    m_id->setFocus();
    refresh();
}

void EmployeePanel::appendDepartmentCodes()
{
    const auto codes = DepartmentStore(ctx().db).codes();
    if (!codes.ok()) {
        reportFailure(codes.error.text());
        return;
    }
    m_deptCode->addItems(codes.value);
}

Employee EmployeePanel::typed() const
{
    return {m_id->text(),       m_firstName->text(),    m_middleName->text(),
            m_lastName->text(), m_deptCode->currentText(), m_mailId->text()};
}

void EmployeePanel::reportFailure(const QString &text)
{
    ctx().messenger.message(text, kTitleVersion, MessageIcon::Critical);
}

void EmployeePanel::loadEmployee()
{
    const auto loaded = EmployeeStore(ctx().db).load(m_id->text());
    if (!loaded.ok()) {
        reportFailure(loaded.error.text());
        return;
    }
    if (!loaded.value)
        return;
    const Employee &employee = *loaded.value;
    m_firstName->setText(employee.firstName);
    m_middleName->setText(employee.middleName);
    m_lastName->setText(employee.lastName);
    m_mailId->setText(employee.mailId);
    m_deptCode->setEditText(employee.departmentCode);
}

void EmployeePanel::refillDepartments()
{
    m_deptCode->clear();
    m_deptCode->setEditText(QString());
    const auto codes = DepartmentStore(ctx().db).codes();
    if (!codes.ok()) {
        reportFailure(codes.error.text());
        return;
    }
    m_deptCode->addItems(codes.value);
}

void EmployeePanel::add()
{
    if (!IsValidEmail(m_mailId->text())) {
        ctx().messenger.message(QStringLiteral("Enter the Correct Mail ID!"), kTitleVersion,
                                MessageIcon::Information);
        return;
    }
    if (EmployeeStore(ctx().db).add(typed()).error.isValid()) {
        ctx().messenger.message(QStringLiteral("Fill the valid entry"), kTitleApp);
        return;
    }
    ctx().messenger.message(QStringLiteral("Employee Information Inserted Successfully"),
                            kTitleVersion, MessageIcon::Information);
    refresh();
}

void EmployeePanel::update()
{
    const auto updated = EmployeeStore(ctx().db).update(typed());
    if (!updated.ok()) {
        reportFailure(updated.error.text());
        return;
    }
    if (updated.value == 0) {
        // Nothing was changed: the fields stay for the operator to correct the id.
        ctx().messenger.message(QStringLiteral("No employee has the Emp ID \"%1\".").arg(m_id->text()),
                                kTitleVersion, MessageIcon::Information);
        return;
    }
    ctx().messenger.message(QStringLiteral("Record Updated Successfully!"), kTitleVersion,
                            MessageIcon::Information);
    refresh();
}

void EmployeePanel::remove()
{
    if (ctx().messenger.askYesNo(QStringLiteral("Are you sure you want to delete Employee details ?"),
                                 kTitleVersion, MessageIcon::Question)) {
        const auto removed = EmployeeStore(ctx().db).remove(m_id->text());
        if (!removed.ok()) {
            reportFailure(removed.error.text());
            return;
        }
        if (removed.value == 0)
            ctx().messenger.message(QStringLiteral("No employee has the Emp ID \"%1\".").arg(m_id->text()),
                                    kTitleVersion, MessageIcon::Information);
        else
            ctx().messenger.message(QStringLiteral("! Employee Details Deleted !"), kTitleApp);
    }
    refresh();
}

void EmployeePanel::refresh()
{
    for (QLineEdit *field : {m_id, m_firstName, m_lastName, m_middleName, m_mailId})
        field->clear();
    m_deptCode->clear();
    m_deptCode->setEditText(QString());
}

void EmployeePanel::exit()
{
    hidePanel();
    refresh();
}

} // namespace kest
