/*
 * Builds the department entry panel: code and name fields with Add and Exit buttons, laid out in
 * the panel body. Add hands both texts to MasterChanges::addDepartment and words the result as a
 * database error, a refusal or a success. open and a successful add both empty the fields.
 */
#include "masters/DepartmentPanel.h"

#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"
#include "input/EnterMoves.h"
#include "input/KeyFilters.h"
#include "input/KeyRuleFilter.h"
#include "masters/DepartmentStore.h"
#include "masters/MasterChanges.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest {

DepartmentPanel::DepartmentPanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmDepartment"), tr("DEPARTMENT INFORMATION"), parent)
    , m_code(makeLineEdit(this, QStringLiteral("txtdept_code"), 15))
    , m_name(makeLineEdit(this, QStringLiteral("txtDept_Name"), 25))
    , m_add(makeButton(this, QStringLiteral("cmdDepartmentAdd"), tr("Add")))
    , m_exit(makeButton(this, QStringLiteral("cmdDepartmentExit"), tr("Exit")))
{
    // Keys typed into the name are filtered by lettersOnly; the code field has no key filter.
    KeyRuleFilter::install(m_name, lettersOnly);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->addWidget(makeLabel(this, tr("Department Code"), m_code), 0, 0);
    grid->addWidget(m_code, 0, 1);
    grid->addWidget(makeLabel(this, tr("Department Name"), m_name), 1, 0);
    grid->addWidget(m_name, 1, 1);
    // The minimum width is set on the code field only; the name field shares its grid column.
    m_code->setMinimumWidth(260);
    body()->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(m_exit);
    body()->addLayout(buttons);

    // Enter in the code moves the focus to the name; no Enter move is set for the name.
    enterMoves().add(m_code, m_name, EnterMoves::On::KeyPress);

    connect(m_add, &QPushButton::clicked, this, &DepartmentPanel::add);
    connect(m_exit, &QPushButton::clicked, this, &DepartmentPanel::hidePanel);
}

void DepartmentPanel::open()
{
    // Shown first, then emptied, so nothing typed on an earlier visit remains.
    showAlone();
    m_code->clear();
    m_name->clear();
    // The panel opens ready for typing, as every other panel does.
    m_code->setFocus();
}

void DepartmentPanel::add()
{
    // A new MasterChanges is built per click with the session's current user name.
    const auto added = MasterChanges(ctx().db, ctx().session.userName)
                           .addDepartment(m_code->text(), m_name->text());
    // A database failure is checked before a refusal, and both leave the fields as typed so they
    // can be corrected.
    if (added.failed()) {
        ctx().messenger.message(added.error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    if (added.refused()) {
        ctx().messenger.message(tr("Fill the valid entry"), titleApp(), MessageIcon::Information);
        return;
    }
    ctx().messenger.message(tr("Department Information Inserted Successfully"), titleApp(),
                            MessageIcon::Information);
    // The fields are emptied only after a success; the focus stays where it is.
    m_code->clear();
    m_name->clear();
}

} // namespace kest
