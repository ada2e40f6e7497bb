/*
 * Each function reads its data, builds the report, and shows it in a new ReportWindow, which it
 * returns. If the read fails, it shows a critical message and returns nullptr.
 */
#include "gate/RollCallWindow.h"

#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"
#include "gate/OnSite.h"
#include "gate/OnSiteReading.h"
#include "gate/RollCall.h"
#include "reports/ReportWindow.h"

namespace kest {

ReportWindow *openRollCall(DeskContext &ctx, QWidget *parent)
{
    const QDateTime madeAt = ctx.clock.now();
    // The same madeAt goes to the read, which stores it as the copy's time, and into the report's
    // note.
    const auto list = OnSiteReading(ctx.db).read(madeAt);
    if (!list.ok()) {
        ctx.messenger.message(list.error.text(), titleApp(), MessageIcon::Critical);
        return nullptr;
    }
    // The caption is empty when the server answered, so the report then carries an empty warning.
    auto *window = new ReportWindow(rollCallReport(list.value.passes, madeAt, list.value.caption()),
                                    ctx.messenger, parent);
    window->show();
    return window;
}

ReportWindow *openItemsNotReturned(DeskContext &ctx, QWidget *parent)
{
    const QDateTime madeAt = ctx.clock.now();
    const auto items = ItemsNotReturned(ctx.db).list();
    if (!items.ok()) {
        ctx.messenger.message(items.error.text(), titleApp(), MessageIcon::Critical);
        return nullptr;
    }
    auto *window =
        new ReportWindow(itemsNotReturnedReport(items.value, madeAt), ctx.messenger, parent);
    window->show();
    return window;
}

} // namespace kest
