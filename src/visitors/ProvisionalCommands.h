#pragma once

#include <QCoreApplication>

class QWidget;

namespace kest {

struct DeskContext;

// The administrator's switch for provisional passes, and the desk's copy of it (with the key of
// the pass codes) kept while a server answers; the work is ProvisionalSetting's.
class ProvisionalCommands
{
    Q_DECLARE_TR_FUNCTIONS(ProvisionalCommands)
public:
    explicit ProvisionalCommands(DeskContext &ctx);

    // "Provisional passes...": says whether they are allowed and stores the answer.
    void askAndSetAllowed();
    // After a login: keeps this desk's copy of the setting up to date. A desk of a site that
    // never allowed provisional passes keeps no file for it.
    void cacheOnDesk();

private:
    DeskContext &m_ctx;
};

} // namespace kest
