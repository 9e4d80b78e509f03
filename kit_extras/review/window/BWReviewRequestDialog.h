/*
 * A non-modal Qt dialog that implements the window interface the review requester drives and
 * passes every answer to its callback.
 */
#pragma once
// The review request window: a headline, a message and three answers.

#include "kit_extras/review/BWReviewRequestWindow.h"

#include <QtWidgets/QDialog>

class QLabel;

class BWReviewRequestDialog : public QDialog, public BWReviewRequestWindow {
    Q_OBJECT
public:
    explicit BWReviewRequestDialog(QWidget* parent = nullptr);

    void showRequest(const QString& title, const QString& message) override;
    void orderOut() override;

    QLabel* titleLabel() const { return m_title; }
    QLabel* messageLabel() const { return m_message; }

protected:
    void reject() override;

private:
    // Both labels are children of the dialog, which deletes them.
    QLabel* m_title;
    QLabel* m_message;
};
