#pragma once
// What the empty folder tree says while no catalogue is open: the first steps
// (create a catalogue, then add a disc or folder to it; or open one) and the recent
// catalogues, each a link. It covers the tree's empty area and goes when a
// catalogue is open.

#include <QLabel>
#include <QObject>
#include <QStringList>
#include <functional>

class QAbstractScrollArea;

namespace quorbis {

class StartHint : public QObject {
    Q_OBJECT
public:
    // link receives "new", "open" or "recent:N" (N: the index in the recent list).
    StartHint(QAbstractScrollArea &tree, std::function<void(const QString &link)> link);

    // Shown with these recent catalogues, in the interface language of the moment.
    void Show(const QStringList &recents);
    void Hide();
    bool IsShown() const { return m_label.isVisible(); }
    const QLabel &Label() const { return m_label; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Place();

    QAbstractScrollArea &m_tree;
    QLabel m_label;
};

} // namespace quorbis
