#pragma once
// The rows of the smart-folder editor without a window. A row template offers left expressions (key
// paths with titles), operators and one kind of value; a row is one choice of each. Rows are written
// to and read from the stored predicate form of a smart folder: one comparison per row, with the key
// path on the left and a constant on the right, all rows joined by AND ("all") or OR ("any"). A
// condition that no template reads (written elsewhere, nested, negated) is kept as it is.

#include "store/predicate/Predicate.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <optional>

enum class QVRowValueKind {
    Number,  // a double (amounts)
    Integer, // a whole number (ages, years)
    Date,    // a day, stored as its first instant in local time
    Text,    // typed text
    Choice,  // one of the template's choices, a text constant
    Period,  // one of the template's choices, which is the key path itself ("today", ...)
};

struct QVRowItem {
    QString value; // key path, operator name or constant
    QString title;
};

struct QVPredicateRowTemplate {
    QString identifier;
    QList<QVRowItem> leftExpressions; // key paths
    QList<store::ComparisonOperator> operators;
    QMap<store::ComparisonOperator, QString> operatorTitles;
    QVRowValueKind valueKind = QVRowValueKind::Text;
    QList<QVRowItem> choices; // Choice and Period
    unsigned options = store::NoComparisonOptions;

    QString titleForLeft(const QString& keyPath) const;
    QString titleForChoice(const QString& value) const;
    QString titleForOperator(store::ComparisonOperator op) const;
};

struct QVPredicateRow {
    QString templateIdentifier; // empty: a kept condition
    QString keyPath;            // the left expression (Period: the chosen period)
    store::ComparisonOperator op = store::ComparisonOperator::Equal;
    store::Value value;
    unsigned options = store::NoComparisonOptions;
    std::optional<store::Predicate> keptCondition;

    bool isKept() const { return keptCondition.has_value(); }
    friend bool operator==(const QVPredicateRow& a, const QVPredicateRow& b);
};

struct QVPredicateRows {
    bool matchAll = true;
    QList<QVPredicateRow> rows;
};

class QVPredicateRowTemplates {
    Q_DECLARE_TR_FUNCTIONS(QVPredicateRowTemplates)

public:
    // The editor's own templates, in menu order; the account template is added by insertTemplate.
    static QList<QVPredicateRowTemplate> standardTemplates();

    explicit QVPredicateRowTemplates(QList<QVPredicateRowTemplate> templates = standardTemplates());

    const QList<QVPredicateRowTemplate>& templates() const { return m_templates; }
    const QVPredicateRowTemplate* templateWithIdentifier(const QString& identifier) const;
    void insertTemplate(const QVPredicateRowTemplate& rowTemplate, qsizetype position);

    // A fresh row of the first template, or of the named one.
    QVPredicateRow defaultRow(const QString& templateIdentifier = QString()) const;

    store::Predicate predicateForRow(const QVPredicateRow& row) const;
    // The row a stored comparison stands for; a kept condition when no template reads it.
    QVPredicateRow rowForPredicate(const store::Predicate& predicate) const;

    // The stored form of all rows: AND or OR over one predicate per row (also for one row).
    store::Predicate predicateForRows(const QVPredicateRows& rows) const;
    // The rows of a stored predicate; nothing gives no rows.
    QVPredicateRows rowsForPredicate(const std::optional<store::Predicate>& predicate) const;

private:
    QList<QVPredicateRowTemplate> m_templates;
};
