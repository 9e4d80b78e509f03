#pragma once
// What the review requester needs of its window: show a headline and a message (centred, in front,
// focused), hide, and report the button the user chose by its tag (-1 later, 0 never, 1 review).

#include <QtCore/QString>

#include <functional>

class BWReviewRequestWindow {
public:
    virtual ~BWReviewRequestWindow() = default;
    virtual void showRequest(const QString& title, const QString& message) = 0;
    virtual void orderOut() = 0;

    std::function<void(int tag)> buttonGotClicked;
};
