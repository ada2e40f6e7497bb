#pragma once

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace kest {

// The area under the heading strip. It holds the working panels and shows at most one of
// them at a time.
class PanelHost : public QWidget
{
    Q_OBJECT
public:
    explicit PanelHost(QWidget *parent = nullptr);

    void addPanel(QWidget *panel);
    // Shows `panel` and hides every other panel.
    void show(QWidget *panel);
    void hide(QWidget *panel);
    void hideAll();
    // The panel shown now, or nullptr.
    QWidget *current() const;
    QList<QWidget *> panels() const { return m_panels; }

Q_SIGNALS:
    void currentChanged(QWidget *panel);

private:
    QVBoxLayout *m_layout;
    QList<QWidget *> m_panels;
};

} // namespace kest
