/*
 * Folds text for case and diacritics and then compares it, so that predicates reduce to plain
 * comparisons of UTF-16 units. A fold first tries a per-unit table in foldByUnits, whose entries
 * come from foldWhole; when a unit depends on its neighbours or folds to several units, the caller
 * falls back to foldWhole on the entire string. foldUtf8ByUnits runs the same table on decoded
 * UTF-8 and hands refusal back to its caller. matchString folds both sides with the same options
 * before matchFoldedString, except for regular expressions, which keep their own case option. The
 * fold tables are per thread, the regex cache is shared static state.
 */
#include "store/predicate/StringMatching.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>

namespace store {

static bool isAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

static QString withoutDiacritics(const QString& s)
{
    // Decomposing first turns a letter such as U+00E9 into "e" plus U+0301, so the accent becomes
    // a separate mark that the loop can drop. Recomposing at the end puts back together what was
    // split but not removed.
    QString d = s.normalized(QString::NormalizationForm_D);
    QString stripped;
    stripped.reserve(d.size());
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing)
            stripped.append(c);
    return stripped.normalized(QString::NormalizationForm_C);
}

// Declared ahead because the table fills its entries by running this fold on single units, which
// keeps the fast and the slow path in agreement.
static QString foldWhole(const QString& text, unsigned options);

namespace {

// Folding one UTF-16 unit at a time gives the same text as folding the whole string, except around
// characters that take part in composition or fold to several units; those are marked and sent
// down the whole-string path. Entries are computed on first use (main thread: one table per thread).
class UnitFoldTable {
public:
    // The low 16 bits of an entry hold the folded unit and the flags sit above them. Known and
    // Complex both make a computed entry nonzero, so it cannot be mistaken for Unknown and
    // computed again.
    static constexpr quint32 Unknown = 0, Removed = 1u << 16, Complex = 1u << 17, Known = 1u << 18;

    quint32 entry(char16_t c, unsigned options)
    {
        quint32& e = entries_[size_t(c)];
        if (e == Unknown)
            e = compute(c, options);
        return e;
    }

private:
    static quint32 compute(char16_t c, unsigned options)
    {
        const QChar ch(c);
        // These units can join with or depend on their neighbours (halves of a surrogate pair,
        // marks that are not removed, conjoining Hangul jamo), so a result computed for one alone
        // would not hold inside a string.
        if (ch.isSurrogate() || ch.category() == QChar::Mark_SpacingCombining || ch.category() == QChar::Mark_Enclosing
            || (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF))
            return Complex;
        const QString folded = foldWhole(QString(ch), options);
        if (folded.isEmpty())
            return Removed | Known;
        // U+0130 under case folding alone becomes "i" plus a combining dot: two units, which one
        // entry cannot hold.
        if (folded.size() != 1)
            return Complex;
        return Known | folded[0].unicode();
    }
    std::vector<quint32> entries_ = std::vector<quint32>(65536, Unknown);
};

bool foldByUnits(QStringView text, unsigned options, QString& out)
{
    // One table for each value of the two low option bits, made when that value first occurs. A
    // table takes 65536 entries of 4 bytes, 256 KiB per thread, so unused combinations cost
    // nothing.
    thread_local std::unique_ptr<UnitFoldTable> tables[4];
    auto& table = tables[options & 3];
    if (!table)
        table = std::make_unique<UnitFoldTable>();
    // A unit yields at most one output unit on this path, so the input's length is enough room and
    // n never passes the read position. After a false return, out holds a partial result that must
    // not be used.
    out.resize(text.size());
    QChar* dst = out.data();
    qsizetype n = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            // ASCII skips the table: it has no diacritics, and its case folding is an offset of
            // 32, as from 'A' (65) to 'a' (97).
            dst[n++] = (options & CaseInsensitive) && u >= 'A' && u <= 'Z' ? QChar(char16_t(u + 32)) : c;
            continue;
        }
        const quint32 e = table->entry(u, options);
        if (e & UnitFoldTable::Complex)
            return false;
        if (!(e & UnitFoldTable::Removed))
            dst[n++] = QChar(char16_t(e & 0xFFFF));
    }
    out.truncate(n);
    return true;
}

} // namespace

bool foldUtf8ByUnits(const char* text, qsizetype size, unsigned options, QString& out)
{
    // Decodes straight into the output (code points of the basic plane only; anything else, and
    // malformed text, takes the QString path), then folds in place unit by unit.
    out.resize(size);
    QChar* dst = out.data();
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const auto* end = s + size;
    qsizetype n = 0;
    while (s < end) {
        const unsigned char b = *s;
        char16_t u;
        if (b < 0x80) {
            u = b;
            s += 1;
        } else if (b >= 0xC2 && b <= 0xDF && end - s >= 2 && (s[1] & 0xC0) == 0x80) {
            // The bytes C3 A9 give (3 << 6) | 0x29 = 0xE9. Lead bytes C0 and C1 are left out above
            // because they could only encode ASCII in an overlong form.
            u = char16_t(((b & 0x1F) << 6) | (s[1] & 0x3F));
            s += 2;
        } else if (b >= 0xE0 && b <= 0xEF && end - s >= 3 && (s[1] & 0xC0) == 0x80 && (s[2] & 0xC0) == 0x80) {
            u = char16_t(((b & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F));
            // Three bytes must not encode what fits in two, nor a surrogate half; both are
            // malformed UTF-8. E2 82 AC passes, giving 0x2000 | 0x80 | 0x2C = 0x20AC.
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
                return false;
            s += 3;
        } else {
            return false;
        }
        dst[n++] = QChar(u);
    }
    out.truncate(n);
    if (!(options & (CaseInsensitive | DiacriticInsensitive)))
        return true;
    thread_local QString folded;
    if (!foldByUnits(QStringView(out), options, folded))
        return false;
    // Swapping hands the result over without copying, and the caller's former buffer stays in the
    // thread's variable for the next call.
    out.swap(folded);
    return true;
}

QString foldForComparison(const QString& text, unsigned options)
{
    if (!(options & (CaseInsensitive | DiacriticInsensitive)))
        return text;
    QString out;
    if (foldByUnits(text, options, out))
        return out;
    return foldWhole(text, options);
}

static QString foldWhole(const QString& text, unsigned options)
{
    if (!(options & (CaseInsensitive | DiacriticInsensitive)))
        return text;
    // For ASCII, lower case and case folding are the same and there are no marks to remove, so
    // normalization can be skipped.
    if (isAscii(text))
        return (options & CaseInsensitive) ? text.toLower() : text;
    // Diacritics go before and after case folding: folding can bring out a combining mark (the dot
    // of U+0130), so the result folds to itself again.
    QString s = text;
    if (options & DiacriticInsensitive)
        s = withoutDiacritics(s);
    if (options & CaseInsensitive) {
        s = s.toCaseFolded();
        if (options & DiacriticInsensitive)
            s = withoutDiacritics(s);
    }
    return s;
}

static bool likeMatch(QStringView value, QStringView pattern)
{
    qsizetype v = 0, p = 0;
    qsizetype starP = -1, starV = 0;
    while (v < value.size()) {
        if (p < pattern.size()) {
            QChar pc = pattern[p];
            if (pc == QLatin1Char('*')) {
                // Remembers the latest star and lets it match nothing at first. Earlier stars need
                // no second try, because their shortest match leaves the most text for the rest of
                // the pattern.
                starP = p++;
                starV = v;
                continue;
            }
            if (pc == QLatin1Char('?')) {
                ++p;
                ++v;
                continue;
            }
            // The escaped character is compared literally, so a\* matches the text "a*". A
            // backslash at the very end of the pattern has nothing to escape and stands for
            // itself.
            if (pc == QLatin1Char('\\') && p + 1 < pattern.size())
                pc = pattern[++p];
            if (pc == value[v]) {
                ++p;
                ++v;
                continue;
            }
        }
        if (starP < 0)
            return false;
        // On a mismatch the last star takes one more unit and matching resumes just behind it.
        // With "a*b" on "abcb", the first "b" matches too early; the star then grows to "bc" and
        // the last "b" completes the match.
        p = starP + 1;
        v = ++starV;
    }
    // The value is used up, so what remains of the pattern may only be stars, each matching
    // nothing.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

// The returned reference points into the cache and may dangle after a later call that inserts or
// clears, so use it before calling again. Invalid patterns are cached too; the caller checks
// isValid().
static const QRegularExpression& cachedRegex(const QString& pattern, bool caseInsensitive)
{
    // Main thread only, like every store operation; a small cache keeps repeated evaluations cheap.
    static QHash<QString, QRegularExpression> cache[2];
    auto& c = cache[caseInsensitive ? 1 : 0];
    auto it = c.find(pattern);
    if (it == c.end()) {
        if (c.size() > 256)
            c.clear();
        auto opts = QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::DotMatchesEverythingOption;
        if (caseInsensitive)
            opts |= QRegularExpression::CaseInsensitiveOption;
        it = c.insert(pattern, QRegularExpression(QRegularExpression::anchoredPattern(pattern), opts));
    }
    return *it;
}

bool matchString(ComparisonOperator op, unsigned options, const QString& value, const QString& pattern)
{
    if (op == ComparisonOperator::Matches) {
        QString v = value, p = pattern;
        // Only diacritics are folded here. Case is left to the regex option, since lowering the
        // pattern would change its escapes: \D (no digit) would become \d (a digit).
        if (options & DiacriticInsensitive) {
            v = foldForComparison(v, DiacriticInsensitive);
            p = foldForComparison(p, DiacriticInsensitive);
        }
        const QRegularExpression& re = cachedRegex(p, options & CaseInsensitive);
        return re.isValid() && re.match(v).hasMatch();
    }
    return matchFoldedString(op, foldForComparison(value, options), foldForComparison(pattern, options));
}

bool matchFoldedString(ComparisonOperator op, QStringView v, QStringView p)
{
    switch (op) {
    case ComparisonOperator::Contains: return v.contains(p);
    case ComparisonOperator::BeginsWith: return v.startsWith(p);
    case ComparisonOperator::EndsWith: return v.endsWith(p);
    case ComparisonOperator::Like: return likeMatch(v, p);
    default: return false;
    }
}

int compareCodePoints(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y)
            continue;
        // Surrogates (supplementary planes) sort above every other UTF-16 unit in code point order.
        bool xs = x >= 0xD800 && x <= 0xDFFF, ys = y >= 0xD800 && y <= 0xDFFF;
        // U+FFFD against U+10000 compares the units FFFD and D800; by plain unit value the second
        // would come first, though its code point is higher.
        if (xs != ys)
            return xs ? 1 : -1;
        return x < y ? -1 : 1;
    }
    // All shared units are equal, so the shorter text sorts first: "ab" before "abc".
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace store
