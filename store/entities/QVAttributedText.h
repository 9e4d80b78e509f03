#pragma once
// A note as the notes editor keeps it: the plain text, which searches and exports use, and the rich
// form (Qt rich-text HTML) when the note carries formatting. An empty rich form means plain text.

#include <QtCore/QString>

struct QVAttributedText {
    QString string; // the plain text
    QString html;   // the rich form, or empty

    bool isEmpty() const { return string.isEmpty(); }
    friend bool operator==(const QVAttributedText&, const QVAttributedText&) = default;
};
