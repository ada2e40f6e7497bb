#pragma once

#include "app/Panel.h"

namespace kest {

// frmDepartment: adds departments.
class DepartmentPanel : public Panel
{
    Q_OBJECT
public:
    explicit DepartmentPanel(DeskContext &ctx, QWidget *parent = nullptr);
};

} // namespace kest
