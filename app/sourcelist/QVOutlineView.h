#pragma once
// The source list's view: a tree without root decoration whose Delete and Backspace keys ask to
// remove the selected items.

#include <QtWidgets/QTreeView>

namespace app::sourcelist {

class QVOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit QVOutlineView(QWidget* parent = nullptr);

signals:
    void deleteRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace app::sourcelist
