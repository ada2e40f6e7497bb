#include "masters/EmployeePanel.h"

#include "app/DeskContext.h"
#include "app/Form.h"
#include "app/Messenger.h"
#include "app/Titles.h"
#include "masters/DepartmentStore.h"

#include <QComboBox>
#include <QGridLayout>
#include <QVBoxLayout>

namespace kest {

EmployeePanel::EmployeePanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmEmployeeInformation"), QStringLiteral("EMPLOYEE INFORMATION"),
            parent)
    , m_deptCode(makeComboBox(this, QStringLiteral("cmbDept_code"), true,
                              QStringLiteral("Select the employee department")))
{
    auto *grid = new QGridLayout;
    grid->addWidget(makeLabel(this, QStringLiteral("Emp Department Code"), m_deptCode), 0, 0);
    grid->addWidget(m_deptCode, 0, 1);
    body()->addLayout(grid);
}

void EmployeePanel::appendDepartmentCodes()
{
    const auto codes = DepartmentStore(ctx().db).codes();
    if (!codes.ok()) {
        ctx().messenger.message(codes.error.text(), kTitleVersion, MessageIcon::Critical);
        return;
    }
    m_deptCode->addItems(codes.value);
}

} // namespace kest
