#pragma once
// Translates a smart folder's stored predicate, which may use virtual key paths ("ageInDays",
// "today", "addressForSmartFolder"...) and amounts meant in absolute value, into a predicate over
// stored transaction attributes that the store can fetch. Relative dates refer to the moment the
// translator was made, in its calendar (time zone and first day of the week). No widgets: the
// source list and the smart-folder editor both use it.

#include "store/persistence/Value.h"
#include "store/predicate/Predicate.h"

#include <QtCore/QTimeZone>

#include <optional>

class QVSmartFolderPredicateTranslator {
public:
    enum class CalendarUnit { Day, Week, Month, Year };
    struct Range {
        store::Timestamp start;
        store::Timestamp end;
    };

    // now: the moment relative dates refer to; zone and firstDayOfWeek: the calendar.
    QVSmartFolderPredicateTranslator();
    QVSmartFolderPredicateTranslator(store::Timestamp now, QTimeZone zone, Qt::DayOfWeek firstDayOfWeek);

    store::Predicate migratedSmartFolderPredicateForPredicate(const store::Predicate& predicate) const;

    // The constant compared with the key path and the operator as seen from the key path; nullopt
    // when the comparison does not compare that key path with a constant.
    struct ConstantMatch {
        store::Value value;
        store::ComparisonOperator op;
    };
    static std::optional<ConstantMatch> constantValueExpressionFromPredicate(const store::Predicate& predicate,
                                                                             const QString& keyPath);

    // The calendar range of the unit that contains the moment; nullopt when the calendar cannot give it.
    std::optional<Range> rangeOfUnit(CalendarUnit unit, store::Timestamp moment) const;
    // The first instant of this day, week, month or year.
    store::Timestamp startDateForCalendarUnitRange(CalendarUnit unit) const;

    static store::Predicate predicateForAmount(double value, const QString& keyPath, store::ComparisonOperator op);
    static store::Predicate predicateForPaymentDate(store::Timestamp start, store::Timestamp end,
                                                    store::ComparisonOperator op);
    static store::Predicate agePredicateForPaymentDate(store::Timestamp start, store::Timestamp end,
                                                       store::ComparisonOperator op);
    static store::Predicate predicateForPaymentDateBetween(store::Timestamp start, store::Timestamp end,
                                                           store::ComparisonOperator op);
    static store::Predicate addressPredicate(const store::Value& value, store::ComparisonOperator op,
                                             unsigned options);

    store::Timestamp now() const { return m_now; }

private:
    std::optional<store::Predicate> translateComparison(const store::Predicate& p) const;
    store::Timestamp addUnits(store::Timestamp moment, CalendarUnit unit, int count) const;

    store::Timestamp m_now;
    QTimeZone m_zone;
    Qt::DayOfWeek m_firstDayOfWeek;
};
