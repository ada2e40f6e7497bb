#pragma once

#include "app/Panel.h"

namespace kest {

// frmUserCreation: creates a desk user.
class UserCreationPanel : public Panel
{
    Q_OBJECT
public:
    explicit UserCreationPanel(DeskContext &ctx, QWidget *parent = nullptr);
};

} // namespace kest
