/*
 * Fills the entry panel's host fields as a cascade driven by focus: the constructor makes this
 * object the event filter of six fields, and each time the user leaves one, the next list is
 * refilled from the database using the texts chosen above it. Leaving the last name writes the
 * mail, department name and id of the last matching contact, while leaving the id field looks the
 * employee up and writes the names, department code and mail. A database error shows a critical
 * message and leaves that list as it was. showEmployee walks the same chain by direct calls, so
 * each choice must be set before the next fill reads it.
 */
#include "visitors/EmployeeCascade.h"

#include "desk/DeskContext.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"
#include "masters/DepartmentStore.h"
#include "masters/EmployeeStore.h"
#include "visitors/VisitStore.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>

namespace kest {

namespace {

// Empties a list and fills it again, with nothing chosen.
void refill(QComboBox *combo, const QStringList &items)
{
    combo->clear();
    combo->addItems(items);
    // Index -1 drops the choice; the empty edit text also clears whatever the editable list still
    // shows.
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
}

} // namespace

EmployeeCascade::EmployeeCascade(DeskContext &ctx, const Fields &fields, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_f(fields)
{
    // The mail and department name fields are not watched, so focus on them starts nothing.
    for (QWidget *field :
         std::initializer_list<QWidget *>{m_f.purpose, m_f.department, m_f.firstName,
                                          m_f.middleName, m_f.lastName, m_f.employeeId})
        field->installEventFilter(this);
}

void EmployeeCascade::showEmployee(const Employee &employee)
{
    const auto choose = [](QComboBox *list, const QString &text) {
        // When the text is not an item, findText gives -1: nothing is chosen, but the text is
        // still shown, so an unlisted name still appears.
        list->setCurrentIndex(list->findText(text, Qt::MatchFixedString));
        list->setEditText(text);
    };
    // Each fill reads the current texts of the lists above it, so the order fill, choose, next
    // fill cannot change.
    fillDepartments();
    // The code as the department list spells it, so the lists below find its employees.
    const int code = m_f.department->findText(employee.departmentCode, Qt::MatchFixedString);
    choose(m_f.department, code >= 0 ? m_f.department->itemText(code) : employee.departmentCode);
    fillFirstNames();
    choose(m_f.firstName, employee.firstName);
    fillMiddleNames();
    choose(m_f.middleName, employee.middleName);
    fillLastNames();
    choose(m_f.lastName, employee.lastName);
    // Writes the mail, department name and id of the last match; the id set below then replaces
    // that id.
    fillContact();
    // Two employees of the same names: the one chosen, not the last one found.
    m_f.employeeId->setText(employee.id);
    m_f.email->setText(employee.mailAddress);
}

bool EmployeeCascade::userMovedFocus(const QEvent *event)
{
    // The cast holds only for focus events; eventFilter calls this only after checking for FocusIn
    // or FocusOut.
    const Qt::FocusReason reason = static_cast<const QFocusEvent *>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

void EmployeeCascade::clearAll()
{
    // Unlike clearShownEmployee, this also removes the items, so the cascade must run again to
    // offer them.
    for (QComboBox *list : {m_f.firstName, m_f.middleName, m_f.lastName, m_f.department}) {
        list->clear();
        list->setEditText(QString());
    }
    m_f.employeeId->clear();
    m_f.email->clear();
    m_f.departmentName->clear();
}

void EmployeeCascade::clearShownEmployee()
{
    m_f.departmentName->clear();
    m_f.email->clear();
    for (QComboBox *list : {m_f.firstName, m_f.lastName, m_f.middleName}) {
        list->setCurrentIndex(-1);
        list->setEditText(QString());
    }
}

bool EmployeeCascade::eventFilter(QObject *watched, QEvent *event)
{
    // A message box raised by failed() takes focus away, but that is not the user leaving, so the
    // cascade does not fill again.
    if (event->type() == QEvent::FocusOut && userMovedFocus(event)) {
        if (watched == m_f.purpose)
            fillDepartments();
        else if (watched == m_f.department)
            fillFirstNames();
        else if (watched == m_f.firstName)
            fillMiddleNames();
        else if (watched == m_f.middleName)
            fillLastNames();
        else if (watched == m_f.lastName)
            fillContact();
        else if (watched == m_f.employeeId)
            lookUpById();
    } else if (event->type() == QEvent::FocusIn && userMovedFocus(event)) {
        // A new first name starts a new employee, so the mail and department name of the old one
        // go.
        if (watched == m_f.firstName) {
            m_f.email->clear();
            m_f.departmentName->clear();
        } else if (watched == m_f.department && m_f.department->count() == 0) {
            // The list is filled when the purpose is left; after a Refresh the purpose is
            // already chosen, so the list is offered here as well.
            const QString typed = m_f.department->currentText();
            fillDepartments();
            m_f.department->setEditText(typed);
        }
    }
    // Never consumes the event: the field still gets its focus change.
    return QObject::eventFilter(watched, event);
}

bool EmployeeCascade::failed(const QSqlError &error) const
{
    if (!error.isValid())
        return false;
    m_ctx.messenger.message(error.text(), titleApp(), MessageIcon::Critical);
    return true;
}

void EmployeeCascade::fillDepartments()
{
    const auto codes = DepartmentStore(m_ctx.db).codes();
    // On error the department list keeps its old items.
    if (!failed(codes.error))
        refill(m_f.department, codes.value);
}

void EmployeeCascade::fillFirstNames()
{
    const auto names = VisitStore(m_ctx.db).employeeFirstNames(m_f.department->currentText());
    if (!failed(names.error))
        refill(m_f.firstName, names.value);
}

void EmployeeCascade::fillMiddleNames()
{
    const auto names = VisitStore(m_ctx.db).employeeMiddleNames(m_f.department->currentText(),
                                                                m_f.firstName->currentText());
    if (!failed(names.error))
        refill(m_f.middleName, names.value);
}

void EmployeeCascade::fillLastNames()
{
    const auto names = VisitStore(m_ctx.db).employeeLastNames(
        m_f.department->currentText(), m_f.firstName->currentText(), m_f.middleName->currentText());
    if (!failed(names.error))
        refill(m_f.lastName, names.value);
}

void EmployeeCascade::fillContact()
{
    // Cleared first, so a failed query or no match leaves no earlier employee's contact showing.
    m_f.email->clear();
    m_f.departmentName->clear();
    m_f.employeeId->clear();
    const auto contacts = VisitStore(m_ctx.db).employeeContacts(
        m_f.department->currentText(), m_f.firstName->currentText(), m_f.middleName->currentText(),
        m_f.lastName->currentText());
    if (failed(contacts.error) || contacts.value.isEmpty())
        return;
    // With two employees of the same names, the last one found is shown.
    const EmployeeContact &contact = contacts.value.constLast();
    m_f.email->setText(contact.mailAddress);
    m_f.departmentName->setText(contact.departmentName);
    m_f.employeeId->setText(contact.employeeId);
}

void EmployeeCascade::lookUpById()
{
    const auto found = EmployeeStore(m_ctx.db).find(m_f.employeeId->text());
    // No employee with that id leaves every field as typed.
    if (failed(found.error) || !found.value)
        return;
    const Employee &employee = found.value->employee;
    m_f.firstName->setEditText(employee.firstName);
    m_f.middleName->setEditText(employee.middleName);
    m_f.lastName->setEditText(employee.lastName);
    // The department name field gets the employee's department code here.
    m_f.departmentName->setText(employee.departmentCode);
    m_f.email->setText(employee.mailAddress);
}

} // namespace kest
