/*
 * Gives sort values and two-line cells an order that stays consistent when kinds are mixed or
 * values are missing. The value getters do not convert: asked for another kind than the one held,
 * they return an empty text or zero. A cell comparison hands over to the value comparison when
 * both cells have a value, and both use the same literal string comparison for texts.
 */
#include "store/entities/QVTwoLinesData.h"

#include <cmath>

QString QVSortValue::textValue() const
{
    const auto* value = std::get_if<QString>(&m_value);
    return value ? *value : QString();
}

double QVSortValue::numberValue() const
{
    const auto* value = std::get_if<double>(&m_value);
    return value ? *value : 0.0;
}

std::int64_t QVSortValue::timeValue() const
{
    const auto* value = std::get_if<Time>(&m_value);
    return value ? value->microseconds : 0;
}

namespace {

std::weak_ordering compareNumbers(double a, double b)
{
    // With plain < alone, NaN would seem equal to both 1 and 2 although 1 < 2, and sorting needs
    // equivalence to carry over. Here two NaNs are equal and one NaN is the greater.
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    if (aNaN || bNaN)
        return aNaN == bNaN ? std::weak_ordering::equivalent
                            : (aNaN ? std::weak_ordering::greater : std::weak_ordering::less);
    if (a < b)
        return std::weak_ordering::less;
    if (b < a)
        return std::weak_ordering::greater;
    return std::weak_ordering::equivalent;
}

std::weak_ordering compareStrings(const QString& a, const QString& b)
{
    // Compares by character code, not by locale, so "Z" comes before "a".
    const int result = QString::compare(a, b, Qt::CaseSensitive);
    return result < 0 ? std::weak_ordering::less
                      : (result > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent);
}

} // namespace

std::weak_ordering QVSortValue::compare(const QVSortValue& other) const
{
    // The index follows the order of the types in Storage: none 0, text 1, number 2, time 3.
    // Reordering them would change both this order and the cases below.
    if (m_value.index() != other.m_value.index())
        return m_value.index() <=> other.m_value.index();
    switch (m_value.index()) {
    case 1:
        return compareStrings(std::get<QString>(m_value), std::get<QString>(other.m_value));
    case 2:
        return compareNumbers(std::get<double>(m_value), std::get<double>(other.m_value));
    case 3:
        return std::get<Time>(m_value).microseconds <=> std::get<Time>(other.m_value).microseconds;
    default:
        // Reached with index 0, when neither side holds a value.
        return std::weak_ordering::equivalent;
    }
}

std::weak_ordering QVTwoLinesData::compare(const QVTwoLinesData& other) const
{
    const bool mine = !m_objectToCompare.isNone();
    const bool theirs = !other.m_objectToCompare.isNone();
    if (mine && theirs)
        return m_objectToCompare.compare(other.m_objectToCompare);
    if (mine != theirs)
        return mine ? std::weak_ordering::less : std::weak_ordering::greater;
    const std::weak_ordering byFirst = compareStrings(m_first, other.m_first);
    if (byFirst != 0)
        return byFirst;
    return compareStrings(m_second, other.m_second);
}
