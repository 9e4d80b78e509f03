#pragma once
// A warning line with an icon, shown in a window while something keeps it from working (a keyring
// that cannot be reached); hidden while its text is empty.

#include <QtWidgets/QFrame>

class QLabel;

class ProblemBanner : public QFrame {
    Q_OBJECT
public:
    explicit ProblemBanner(QWidget* parent = nullptr);
    // Shows the text, or hides the banner for empty text.
    void setProblem(const QString& text);
    QString problem() const;

private:
    QLabel* m_text;
};
