#pragma once
// Reads delimited text held in memory (comma-separated values and relatives) into rows: one
// function per grammar rule over a single forward cursor. Rows come all at once or one at a time
// to a receiver, which then holds the only copy.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>

// Field name -> field text; a key only for the fields the record actually has.
using BWCSVRow = QHash<QString, QString>;
using BWCSVRowReceiver = std::function<void(const BWCSVRow&)>;

class BWCSVParser {
public:
    // The separator must not be empty and must hold neither a double quote nor a line break
    // (an assertion; such a reader then reads nothing).
    BWCSVParser(const QString& csvString, const QString& separator, bool hasHeader,
                const std::optional<QStringList>& fieldNames = std::nullopt);

    // Every row in text order, or none when the text holds no record at all.
    std::optional<QList<BWCSVRow>> arrayOfParsedRows();
    // Hands each row to the receiver synchronously, in text order.
    void parseRowsForReceiver(const BWCSVRowReceiver& receiver);

    // Why the last parse stopped before the end of the text (an unexpected character, a quoted
    // field never closed); empty when it read the whole text. The rows up to there still count.
    QString lastError() const { return m_lastError; }

    bool hasHeader() const { return m_hasHeader; }
    void setHasHeader(bool hasHeader) { m_hasHeader = hasHeader; }
    bool separatorIsSingleChar() const { return m_separatorIsSingleChar; }
    QString csvString() const { return m_csvString; }
    void setCsvString(const QString& text) { m_csvString = text; }
    QString separator() const { return m_separator; }
    // The names by position: the header's, the given ones, plus "FIELD_<n>" for surplus fields.
    QStringList fieldNames() const { return m_fieldNames; }
    void setFieldNames(const QStringList& names) { m_fieldNames = names; }

    static bool isLineSeparatorCharacter(QChar c);

private:
    std::optional<QList<BWCSVRow>> parseFile();
    std::optional<QStringList> parseHeader();
    std::optional<BWCSVRow> parseRecord();
    std::optional<QString> parseName();
    std::optional<QString> parseField();
    std::optional<QString> parseEscaped();
    std::optional<QString> parseNonEscaped();
    std::optional<QString> parseTextData();
    std::optional<QString> parseSeparator();
    std::optional<QString> parseLineSeparator();
    std::optional<QString> parseDoubleQuote();
    std::optional<QString> parseTwoDoubleQuotes();

    std::optional<QList<BWCSVRow>> runParse(const BWCSVRowReceiver* receiver);
    bool atEnd() const { return m_position >= m_csvString.size(); }
    bool isEndTextCharacter(QChar c) const;
    void noteError(const QString& message);

    bool m_hasHeader = false;
    bool m_separatorIsSingleChar = false;
    bool m_usable = true;
    QString m_csvString;
    QString m_separator;
    QStringList m_fieldNames;
    qsizetype m_position = 0; // the cursor; meaningful only while a parse runs
    const BWCSVRowReceiver* m_receiver = nullptr;
    QString m_lastError;
};
