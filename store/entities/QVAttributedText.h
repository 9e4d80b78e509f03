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

#include <QtCore/QByteArray>

#include <optional>

// The stored form of a note: UTF-8 JSON {"string": ..., "html": ...}. Nothing reads as nothing;
// bytes that are not this form read as nothing too (and the caller keeps the plain text it has).
QByteArray encodeAttributedText(const std::optional<QVAttributedText>& text);
std::optional<QVAttributedText> decodeAttributedText(const QByteArray& bytes);
