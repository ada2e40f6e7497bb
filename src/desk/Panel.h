#pragma once

#include <QFrame>

class QLabel;
class QVBoxLayout;

namespace kest {

struct DeskContext;
class EnterMoves;

// A working panel of the main window: a framed area with a heading, shown alone under the
// heading strip. Subclasses put their fields into body() and register their Enter moves.
class Panel : public QFrame
{
    Q_OBJECT
public:
    Panel(DeskContext &ctx, const QString &objectName, const QString &heading,
          QWidget *parent = nullptr);

    DeskContext &ctx() const { return m_ctx; }
    QLabel *headingLabel() const { return m_heading; }

    // Shows this panel and hides the other working panels.
    void showAlone();
    // Hides this panel; no other panel is shown in its place.
    void hidePanel();

    // What the menu command that owns the panel does; by default it only shows the panel.
    virtual void open();

protected:
    QVBoxLayout *body() const { return m_body; }
    EnterMoves &enterMoves() const { return *m_enterMoves; }

private:
    DeskContext &m_ctx;
    QLabel *m_heading;
    QVBoxLayout *m_body;
    EnterMoves *m_enterMoves;
};

} // namespace kest
