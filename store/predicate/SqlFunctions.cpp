/*
 * Gives SQLite the text folding and string matching that compiled predicates call as qv_fold and
 * qv_match. Both try a byte-level route for ASCII text first, then a fold straight from UTF-8, and
 * convert to a full Unicode string last. Matching also keeps its prepared pattern in SQLite's aux
 * data, so a bound pattern is folded once rather than for each row. A connection needs the
 * registration before it prepares SQL that names either function.
 */
#include "store/predicate/SqlFunctions.h"

#include "store/predicate/StringMatching.h"

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <string_view>

namespace store {

namespace {

bool asciiOnly(const unsigned char* s, int n)
{
    for (int i = 0; i < n; ++i)
        if (s[i] >= 0x80)
            return false;
    return true;
}

// From the value's UTF-8: asking SQLite for UTF-16 would convert the value in place and invalidate
// the UTF-8 pointers the callers hold.
QString textOf(sqlite3_value* v)
{
    const unsigned char* p = sqlite3_value_text(v);
    // Asked for after the text call, so the count is that of the UTF-8 form p points to.
    const int bytes = sqlite3_value_bytes(v);
    return p ? QString::fromUtf8(reinterpret_cast<const char*>(p), bytes) : QString();
}

void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // NULL, numbers and blobs pass through with their type intact, so a NULL column still
    // satisfies IS NULL after folding.
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    unsigned options = unsigned(sqlite3_value_int(argv[1]));
    const unsigned char* s = sqlite3_value_text(argv[0]);
    int n = sqlite3_value_bytes(argv[0]);
    if (asciiOnly(s, n)) {
        // Case is the only option that changes ASCII text here, so without it the value is
        // returned as it stands.
        if (!(options & CaseInsensitive)) {
            sqlite3_result_value(ctx, argv[0]);
            return;
        }
        std::string out(reinterpret_cast<const char*>(s), size_t(n));
        for (char& c : out)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
        return;
    }
    thread_local QString unitFolded;
    if (foldUtf8ByUnits(reinterpret_cast<const char*>(s), n, options, unitFolded)) {
        // The length is in bytes, two per UTF-16 unit: 5 units give 10. SQLITE_TRANSIENT makes
        // SQLite copy the text, which the next call on this thread overwrites.
        sqlite3_result_text16(ctx, unitFolded.constData(), int(unitFolded.size() * 2), SQLITE_TRANSIENT);
        return;
    }
    QByteArray folded = foldForComparison(textOf(argv[0]), options).toUtf8();
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// The pattern prepared once per statement run (bound parameters keep their aux data).
struct PreparedPattern {
    QString pattern;
    QString folded;          // the pattern folded with the call's options
    std::string asciiFolded; // valid when ascii
    bool ascii = false;
};

void matchFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    // A NULL value or pattern gives 0, not NULL, so a surrounding NOT yields 1.
    if (sqlite3_value_type(argv[2]) != SQLITE_TEXT || sqlite3_value_type(argv[3]) != SQLITE_TEXT) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    auto op = ComparisonOperator(sqlite3_value_int(argv[0]));
    unsigned options = unsigned(sqlite3_value_int(argv[1]));

    // The slot belongs to argument 3, the pattern. The cached folds also depend on the options,
    // which must therefore stay constant for a call site; the compiler writes them into the SQL as
    // a literal.
    auto* prepared = static_cast<PreparedPattern*>(sqlite3_get_auxdata(ctx, 3));
    if (!prepared) {
        prepared = new PreparedPattern;
        const unsigned char* p = sqlite3_value_text(argv[3]);
        int pn = sqlite3_value_bytes(argv[3]);
        prepared->pattern = textOf(argv[3]);
        prepared->ascii = asciiOnly(p, pn);
        prepared->folded = foldForComparison(prepared->pattern, options);
        if (prepared->ascii)
            prepared->asciiFolded = foldForComparison(prepared->pattern, options).toStdString();
        sqlite3_set_auxdata(ctx, 3, prepared, [](void* d) { delete static_cast<PreparedPattern*>(d); });
        // SQLite owns the object once it is set and may delete it at once, so the pointer is
        // fetched again instead of reused.
        prepared = static_cast<PreparedPattern*>(sqlite3_get_auxdata(ctx, 3));
        if (!prepared) { // SQLite dropped it (not a constant): compute without the cache
            sqlite3_result_int(ctx, matchString(op, options, textOf(argv[2]), textOf(argv[3])) ? 1 : 0);
            return;
        }
    }

    const unsigned char* s = sqlite3_value_text(argv[2]);
    int n = sqlite3_value_bytes(argv[2]);
    bool simple = op == ComparisonOperator::Contains || op == ComparisonOperator::BeginsWith
                  || op == ComparisonOperator::EndsWith;
    if (simple && prepared->ascii) {
        // Fast path for ASCII text: fold bytes in place of a Unicode round trip, in the same pass
        // that checks the text is ASCII.
        thread_local std::string buffer;
        buffer.resize(size_t(n));
        const bool caseInsensitive = options & CaseInsensitive;
        bool ascii = true;
        for (int i = 0; i < n; ++i) {
            const unsigned char c = s[i];
            if (c >= 0x80) {
                ascii = false;
                break;
            }
            buffer[size_t(i)] = char(caseInsensitive && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        if (ascii) {
            // With case ignored, "ANNA" becomes "anna" in the buffer, so BeginsWith "an" gives 1.
            // An empty needle matches in all three operators.
            const std::string_view value(buffer.data(), size_t(n));
            const std::string_view needle = prepared->asciiFolded;
            bool result = false;
            if (op == ComparisonOperator::Contains)
                result = value.find(needle) != std::string_view::npos;
            else if (op == ComparisonOperator::BeginsWith)
                result = value.starts_with(needle);
            else
                result = value.ends_with(needle);
            sqlite3_result_int(ctx, result ? 1 : 0);
            return;
        }
    }
    if (op == ComparisonOperator::Matches) {
        // Takes the raw text and pattern; matchString gets the options itself.
        sqlite3_result_int(ctx, matchString(op, options, textOf(argv[2]), prepared->pattern) ? 1 : 0);
        return;
    }
    thread_local QString folded;
    // Reached by Like, and by the simple operators when either side has a non-ASCII byte. Both
    // sides must be folded with the same options to compare equal.
    if (foldUtf8ByUnits(reinterpret_cast<const char*>(s), n, options, folded)) {
        sqlite3_result_int(ctx, matchFoldedString(op, folded, prepared->folded) ? 1 : 0);
        return;
    }
    sqlite3_result_int(ctx, matchFoldedString(op, foldForComparison(textOf(argv[2]), options), prepared->folded) ? 1 : 0);
}

} // namespace

void registerPredicateFunctions(sqlite3* db)
{
    // Deterministic lets SQLite reuse a result for equal arguments, so neither function may depend
    // on outside state.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "qv_fold", 2, flags, nullptr, foldFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "qv_match", 4, flags, nullptr, matchFunction, nullptr, nullptr, nullptr);
}

} // namespace store
