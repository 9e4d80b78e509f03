/*
 * Shows the real review dialog on screen and answers it with simulated mouse clicks and the Escape
 * key. Each answer reaches the test as an integer tag through the dialog's callback, which also
 * hides the dialog so that it can be shown again for the next one.
 */
#include "kit_extras/review/BWMacAppStoreReviewRequester.h"
#include "kit_extras/review/window/BWReviewRequestDialog.h"

#include "tests/support/platform/Screenshot.h"

#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

TEST(BWReviewRequestDialog, ShowsTheTextsAndReportsEachAnswer)
{
    BWReviewRequestDialog dialog;
    std::vector<int> tags;
    dialog.buttonGotClicked = [&](int tag) {
        tags.push_back(tag);
        dialog.orderOut();
    };
    const QString name = QStringLiteral("Quorvel Transaction History for Small Shops");
    dialog.showRequest(BWMacAppStoreReviewRequester::titleForAppName(name),
                       BWMacAppStoreReviewRequester::messageForAppName(name));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.titleLabel()->text(), QStringLiteral("Thank you for using %1!").arg(name));
    // The long headline wraps inside the window instead of being cut.
    EXPECT_LE(dialog.titleLabel()->width(), dialog.width());
    testsupport::saveScreenshot(&dialog, QStringLiteral("review_request"));

    for (int tag : {1, 0, -1}) {
        dialog.showRequest(QStringLiteral("t"), QStringLiteral("m"));
        QPushButton* button = nullptr;
        // Buttons are found by their dynamic "tag" property. A button without that property would
        // read as 0 and so match the second answer.
        for (QPushButton* candidate : dialog.findChildren<QPushButton*>())
            if (candidate->property("tag").toInt() == tag)
                button = candidate;
        ASSERT_NE(button, nullptr) << tag;
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
    }
    // Escape has to report -1, the same tag as the third button, which explains the repeated -1 at
    // the end of the list.
    dialog.showRequest(QStringLiteral("t"), QStringLiteral("m"));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(tags, (std::vector<int>{1, 0, -1, -1}));
}
