#pragma once
// One page of the welcome wizard, linked to its neighbours. Its Back button is enabled only when it
// has a previous page, its Next button only when it has a next page.

#include <QtWidgets/QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

class ZLVLinkedView : public QWidget {
    Q_OBJECT
public:
    ZLVLinkedView(const QString& title, QWidget* parent = nullptr);

    ZLVLinkedView* previousView() const { return m_previousView; }
    ZLVLinkedView* nextView() const { return m_nextView; }
    // Links this page and the next one both ways.
    void setNextView(ZLVLinkedView* next);

    QPushButton* previousButton() const { return m_previousButton; }
    QPushButton* nextButton() const { return m_nextButton; }
    // The page's content goes here; the button row is added below it.
    QVBoxLayout* contentLayout() const { return m_content; }
    // Buttons of the page's own, placed between Back and Next.
    QHBoxLayout* buttonRow() const { return m_buttons; }

    // Back only with a previous page, Next only with a next page; allowBack false disables Back.
    void updateButtons(bool allowBack = true);

private:
    ZLVLinkedView* m_previousView = nullptr;
    ZLVLinkedView* m_nextView = nullptr;
    QVBoxLayout* m_content;
    QHBoxLayout* m_buttons;
    QPushButton* m_previousButton;
    QPushButton* m_nextButton;
};
