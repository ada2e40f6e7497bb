#pragma once

#include "app/Panel.h"

namespace kest {

// frmSearchInfo: finds stored visits.
class SearchPanel : public Panel
{
    Q_OBJECT
public:
    explicit SearchPanel(DeskContext &ctx, QWidget *parent = nullptr);
};

} // namespace kest
