/*
 * Builds expressions and predicates as trees of nodes, prints them as text and parses such text
 * into trees again. parse() and fromFormat() run a recursive descent parser that goes from OR
 * through AND and NOT down to single comparisons and their operands, and makes nodes through the
 * same factories other callers use. The parser's methods share a cursor and the first error; after
 * an error they return placeholders, which parseAll() discards. Printing adds quotes, '#' marks
 * and parentheses where the parser would otherwise read something else.
 */
#include "store/predicate/Predicate.h"

#include <QtCore/QSet>

#include <charconv>
#include <cmath>
#include <limits>

namespace store {

// ---------------------------------------------------------------------------------------------
// Nodes

struct Expression::Node {
    // With these defaults an untouched node is the null constant, which is also what the parser's
    // methods return after an error.
    Kind kind = Kind::Constant;
    QString text; // key path or function name
    Value constant;
    std::vector<Expression> arguments;
};

Expression::Expression() : node_(std::make_shared<Node>()) {}

// The path is taken as given, without a check of its parts. The parser validates before it calls
// this; other callers answer for the form of their own paths.
Expression Expression::keyPath(const QString& path)
{
    Expression e;
    // The node is filled completely before the handle takes it, and nothing here writes to it
    // afterwards, so handles can share a node and equality can start by comparing node addresses.
    auto n = std::make_shared<Node>();
    n->kind = Kind::KeyPath;
    n->text = path;
    e.node_ = std::move(n);
    return e;
}

Expression Expression::constant(const Value& value)
{
    Expression e;
    auto n = std::make_shared<Node>();
    n->constant = value;
    e.node_ = std::move(n);
    return e;
}

Expression Expression::function(const QString& name, std::vector<Expression> arguments)
{
    Expression e;
    auto n = std::make_shared<Node>();
    n->kind = Kind::Function;
    n->text = name;
    n->arguments = std::move(arguments);
    e.node_ = std::move(n);
    return e;
}

Expression::Kind Expression::kind() const { return node_->kind; }
const QString& Expression::keyPath() const { return node_->text; }
// "owner.name" gives "owner" and "name"; a path without a dot gives one component.
QStringList Expression::keyPathComponents() const { return node_->text.split(QLatin1Char('.')); }
const Value& Expression::constantValue() const { return node_->constant; }
const QString& Expression::functionName() const { return node_->text; }
const std::vector<Expression>& Expression::arguments() const { return node_->arguments; }

// Compares node addresses first, then content. All fields can be compared whatever the kind,
// because those a kind does not use keep their defaults. Constants follow the exact equality of
// Value, so 1 and 1.0 make different expressions.
bool operator==(const Expression& a, const Expression& b)
{
    if (a.node_ == b.node_)
        return true;
    return a.kind() == b.kind() && a.node_->text == b.node_->text && a.node_->constant == b.node_->constant
           && a.node_->arguments == b.node_->arguments;
}

// Which fields mean something depends on the kind: a comparison uses the operands, operator,
// options and modifier, while And, Or and Not use just the subpredicates. The defaults make an
// untouched node the predicate that is true.
struct Predicate::Node {
    Kind kind = Kind::True;
    Expression left, right;
    ComparisonOperator op = ComparisonOperator::Equal;
    unsigned options = 0;
    ComparisonModifier modifier = ComparisonModifier::Direct;
    std::vector<Predicate> subpredicates;
};

Predicate::Predicate() : node_(std::make_shared<Node>()) {}

Predicate Predicate::truePredicate() { return Predicate(); }

Predicate Predicate::falsePredicate()
{
    Predicate p;
    auto n = std::make_shared<Node>();
    n->kind = Kind::False;
    p.node_ = std::move(n);
    return p;
}

Predicate Predicate::comparison(const Expression& left, ComparisonOperator op, const Expression& right,
                                unsigned options, ComparisonModifier modifier)
{
    Predicate p;
    auto n = std::make_shared<Node>();
    n->kind = Kind::Comparison;
    n->left = left;
    n->right = right;
    n->op = op;
    // Bits other than the two known flags are dropped, so a nonzero options() means that case or
    // diacritics are ignored. The index of unsaved objects relies on this when it tests for zero,
    // and toString() when it decides whether to print brackets.
    n->options = options & (CaseInsensitive | DiacriticInsensitive);
    n->modifier = modifier;
    p.node_ = std::move(n);
    return p;
}

Predicate Predicate::andPredicate(std::vector<Predicate> subpredicates)
{
    // An AND of nothing holds, and an AND of one is that one. An And node therefore has two or
    // more parts, and no extra level appears in printing or in equality.
    if (subpredicates.empty())
        return truePredicate();
    if (subpredicates.size() == 1)
        return subpredicates.front();
    Predicate p;
    auto n = std::make_shared<Node>();
    n->kind = Kind::And;
    n->subpredicates = std::move(subpredicates);
    p.node_ = std::move(n);
    return p;
}

Predicate Predicate::orPredicate(std::vector<Predicate> subpredicates)
{
    // The counterpart of andPredicate(): with no alternative nothing can match, so an empty list
    // gives the false predicate, not the true one.
    if (subpredicates.empty())
        return falsePredicate();
    if (subpredicates.size() == 1)
        return subpredicates.front();
    Predicate p;
    auto n = std::make_shared<Node>();
    n->kind = Kind::Or;
    n->subpredicates = std::move(subpredicates);
    p.node_ = std::move(n);
    return p;
}

Predicate Predicate::notPredicate(const Predicate& subpredicate)
{
    Predicate p;
    auto n = std::make_shared<Node>();
    n->kind = Kind::Not;
    // A Not node holds exactly one part, which toString() counts on when it takes the front
    // without a check. Double negation is kept as two nodes.
    n->subpredicates = {subpredicate};
    p.node_ = std::move(n);
    return p;
}

Predicate::Kind Predicate::kind() const { return node_->kind; }
const Expression& Predicate::left() const { return node_->left; }
const Expression& Predicate::right() const { return node_->right; }
ComparisonOperator Predicate::op() const { return node_->op; }
unsigned Predicate::options() const { return node_->options; }
ComparisonModifier Predicate::modifier() const { return node_->modifier; }
const std::vector<Predicate>& Predicate::subpredicates() const { return node_->subpredicates; }

bool operator==(const Predicate& a, const Predicate& b)
{
    if (a.node_ == b.node_)
        return true;
    if (a.kind() != b.kind())
        return false;
    // Only comparisons carry operands and options; for the other kinds the parts decide. They are
    // compared in order, so "a == 1 AND b == 2" and its mirror image are unequal although they
    // select the same objects. Two true predicates are equal through their empty lists.
    if (a.kind() == Predicate::Kind::Comparison)
        return a.op() == b.op() && a.options() == b.options() && a.modifier() == b.modifier() && a.left() == b.left()
               && a.right() == b.right();
    return a.subpredicates() == b.subpredicates();
}

// ---------------------------------------------------------------------------------------------
// Printing

static const QSet<QString>& reservedWords()
{
    // Entries are upper case and callers convert a word before looking it up. Printing and parsing
    // share this set: the one marks such a name with '#', the other refuses it as a bare key path.
    // A keyword added to the grammar belongs here too, or an attribute of that name would print as
    // text that reads as the keyword.
    static const QSet<QString> words = {
        QStringLiteral("AND"),        QStringLiteral("OR"),          QStringLiteral("NOT"),
        QStringLiteral("IN"),         QStringLiteral("CONTAINS"),    QStringLiteral("BEGINSWITH"),
        QStringLiteral("ENDSWITH"),   QStringLiteral("LIKE"),        QStringLiteral("MATCHES"),
        QStringLiteral("ANY"),        QStringLiteral("ALL"),         QStringLiteral("SOME"),
        QStringLiteral("NONE"),       QStringLiteral("TRUEPREDICATE"), QStringLiteral("FALSEPREDICATE"),
        QStringLiteral("NIL"),        QStringLiteral("NULL"),        QStringLiteral("YES"),
        QStringLiteral("NO"),         QStringLiteral("TRUE"),        QStringLiteral("FALSE"),
        QStringLiteral("DATE"),       QStringLiteral("BINARY"),      QStringLiteral("BETWEEN"),
    };
    return words;
}

// Gives one spelling per operator, although the parser takes several: "=" comes back as "==", "<>"
// as "!=" and "=<" as "<=".
QString operatorText(ComparisonOperator op)
{
    switch (op) {
    case ComparisonOperator::Less: return QStringLiteral("<");
    case ComparisonOperator::LessOrEqual: return QStringLiteral("<=");
    case ComparisonOperator::Greater: return QStringLiteral(">");
    case ComparisonOperator::GreaterOrEqual: return QStringLiteral(">=");
    case ComparisonOperator::Equal: return QStringLiteral("==");
    case ComparisonOperator::NotEqual: return QStringLiteral("!=");
    case ComparisonOperator::Matches: return QStringLiteral("MATCHES");
    case ComparisonOperator::Like: return QStringLiteral("LIKE");
    case ComparisonOperator::BeginsWith: return QStringLiteral("BEGINSWITH");
    case ComparisonOperator::EndsWith: return QStringLiteral("ENDSWITH");
    case ComparisonOperator::In: return QStringLiteral("IN");
    case ComparisonOperator::Contains: return QStringLiteral("CONTAINS");
    }
    return QString();
}

// The escapes written here are those parseString() undoes, so the two have to change together.
// Single quotes need no escape because the output is always enclosed in double ones.
static QString quoteString(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

static QString doubleText(double d)
{
    // The grammar has no word for NaN, so it prints as the null constant.
    if (std::isnan(d))
        return QStringLiteral("nil");
    // An exponent far beyond the range of a double stands for infinity; parseNumber() turns the
    // overflow back into an infinity of the same sign.
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("1e999") : QStringLiteral("-1e999");
    char buf[64];
    // Without a precision argument to_chars writes the shortest text that reads back as the same
    // double, so 0.1 stays "0.1". It also ignores the locale, which could otherwise put a comma
    // where the parser wants a point.
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    QString s = QString::fromLatin1(buf, int(r.ptr - buf));
    // A whole number comes out as "3", which would be parsed as an Int and then differ from the
    // Double in an exact comparison. The added ".0" keeps the kind.
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')))
        s += QStringLiteral(".0");
    return s;
}

static QString constantText(const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::Null: return QStringLiteral("nil");
    case Value::Kind::String: return quoteString(v.toString());
    case Value::Kind::Int: return QString::number(v.toInt());
    case Value::Kind::Double: return doubleText(v.toDouble());
    case Value::Kind::Bool: return v.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    case Value::Kind::Date: return QStringLiteral("DATE(\"%1\")").arg(v.toTimestamp()->toIsoString());
    case Value::Kind::Binary:
        return QStringLiteral("BINARY(\"%1\")").arg(QString::fromLatin1(v.toByteArray().toBase64()));
    case Value::Kind::List: {
        QStringList parts;
        for (const Value& e : v.toList())
            parts << constantText(e);
        // Elements are printed by this same function, so nested lists and quoted texts inside a
        // list come out in parseable form.
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    }
    return QString();
}

QString Expression::toString() const
{
    switch (kind()) {
    case Kind::KeyPath: {
        QStringList parts = keyPathComponents();
        for (QString& p : parts)
            if (reservedWords().contains(p.toUpper()))
                p.prepend(QLatin1Char('#'));
        return parts.join(QLatin1Char('.'));
    }
    case Kind::Constant: return constantText(constantValue());
    case Kind::Function: {
        QStringList args;
        for (const Expression& a : arguments())
            args << a.toString();
        return functionName() + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    }
    return QString();
}

QString Predicate::toString() const
{
    switch (kind()) {
    case Kind::True: return QStringLiteral("TRUEPREDICATE");
    case Kind::False: return QStringLiteral("FALSEPREDICATE");
    case Kind::Comparison: {
        QString s;
        if (modifier() == ComparisonModifier::Any)
            s += QStringLiteral("ANY ");
        else if (modifier() == ComparisonModifier::All)
            s += QStringLiteral("ALL ");
        s += left().toString() + QLatin1Char(' ') + operatorText(op());
        // The brackets follow the operator without a space, as in name ==[cd] "x", because the
        // parser looks for them right there.
        if (options()) {
            s += QLatin1Char('[');
            if (options() & CaseInsensitive)
                s += QLatin1Char('c');
            if (options() & DiacriticInsensitive)
                s += QLatin1Char('d');
            s += QLatin1Char(']');
        }
        return s + QLatin1Char(' ') + right().toString();
    }
    case Kind::Not: {
        const Predicate& sub = subpredicates().front();
        // NOT binds tighter than AND and OR. Without parentheses the negation of "a == 1 AND b ==
        // 2" would read as a negated first comparison joined to a plain second one.
        bool simple = sub.kind() != Kind::And && sub.kind() != Kind::Or;
        return simple ? QStringLiteral("NOT ") + sub.toString() : QStringLiteral("NOT (") + sub.toString() + QLatin1Char(')');
    }
    case Kind::And:
    case Kind::Or: {
        QStringList parts;
        for (const Predicate& sub : subpredicates()) {
            // Nested groups get parentheses even where precedence would not need them. An AND
            // inside an AND would otherwise be read back as one flat node and compare unequal to
            // the original.
            bool group = sub.kind() == Kind::And || sub.kind() == Kind::Or;
            parts << (group ? QLatin1Char('(') + sub.toString() + QLatin1Char(')') : sub.toString());
        }
        return parts.join(kind() == Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR "));
    }
    }
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Parsing

namespace {

// Serves one parse: the cursor only moves forward and the error, once set, stays. The text and the
// argument list are not copied, so both must outlive the parser. Methods that fail call setError()
// and return a default object, so a caller must look at error_ before it relies on a result.
class Parser {
public:
    Parser(QStringView text, const ValueList* args) : s_(text), args_(args) {}

    Result<Predicate> parseAll()
    {
        auto p = parseOr();
        if (!error_.isEmpty())
            return fail();
        skipSpace();
        // A complete predicate followed by anything but spaces is refused; "a == 1 b" stops here
        // at the "b".
        if (pos_ < s_.size()) {
            setError(QStringLiteral("unexpected text"));
            return fail();
        }
        return p;
    }

private:
    QStringView s_;
    const ValueList* args_;
    qsizetype pos_ = 0;
    int nextArg_ = 0;
    QString error_;
    qsizetype errorPos_ = 0;

    StoreError fail() const
    {
        return StoreError{QStringLiteral("Unable to parse the predicate \"%1\": %2 at position %3.")
                              .arg(s_.toString(), error_)
                              .arg(errorPos_)};
    }
    void setError(const QString& e)
    {
        // The first error is the one nearest the cause, so later ones are ignored as the calls
        // unwind. For "(a ==" the missing operand is reported, and the missing parenthesis noticed
        // afterwards is not. The position is that of the cursor at the call, counted from zero.
        if (error_.isEmpty()) {
            error_ = e;
            errorPos_ = pos_;
        }
    }
    void skipSpace()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace())
            ++pos_;
    }
    bool peekChar(QChar c)
    {
        skipSpace();
        return pos_ < s_.size() && s_[pos_] == c;
    }
    // Matches a bare prefix, so a caller with several symbols must try the longer ones first.
    // Leading spaces are consumed even when the symbol is not there.
    bool eat(QLatin1StringView sym)
    {
        skipSpace();
        if (s_.mid(pos_).startsWith(sym)) {
            pos_ += sym.size();
            return true;
        }
        return false;
    }
    static bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
    // Reads a bare word without consuming it.
    QString peekWord()
    {
        skipSpace();
        qsizetype i = pos_;
        while (i < s_.size() && isWordChar(s_[i]))
            ++i;
        return s_.mid(pos_, i - pos_).toString();
    }
    bool eatKeyword(QLatin1StringView kw)
    {
        // The whole word is compared, so "ORDER" is not taken for "OR" followed by "DER". Case
        // does not matter, and on a mismatch the word stays for the next attempt.
        QString w = peekWord();
        if (!w.isEmpty() && w.compare(kw, Qt::CaseInsensitive) == 0) {
            pos_ += w.size();
            return true;
        }
        return false;
    }

    Predicate parseOr()
    {
        // OR binds loosest, so its operands are complete AND chains: "a == 1 OR b == 2 AND c == 3"
        // gives an Or of the first comparison and an And of the other two. The loop gathers a
        // chain into one node with many parts and ends at the first error.
        std::vector<Predicate> subs{parseAnd()};
        while (error_.isEmpty() && (eatKeyword(QLatin1StringView("OR")) || eat(QLatin1StringView("||"))))
            subs.push_back(parseAnd());
        return subs.size() == 1 ? subs.front() : Predicate::orPredicate(std::move(subs));
    }
    Predicate parseAnd()
    {
        std::vector<Predicate> subs{parseNot()};
        while (error_.isEmpty() && (eatKeyword(QLatin1StringView("AND")) || eat(QLatin1StringView("&&"))))
            subs.push_back(parseNot());
        return subs.size() == 1 ? subs.front() : Predicate::andPredicate(std::move(subs));
    }
    Predicate parseNot()
    {
        // Ends the descent once something has failed, so nothing more is read.
        if (!error_.isEmpty())
            return Predicate();
        // The negation covers just the next term: "NOT a == 1 AND b == 2" negates the first
        // comparison, and the second joins it in parseAnd(). The recursion allows "NOT NOT".
        if (eatKeyword(QLatin1StringView("NOT")))
            return Predicate::notPredicate(parseNot());
        skipSpace();
        // A '!' that begins "!=" is an operator without a left side; it is left alone so that the
        // comparison reports the missing expression.
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('!') && !s_.mid(pos_).startsWith(QLatin1String("!="))) {
            ++pos_;
            return Predicate::notPredicate(parseNot());
        }
        // A parenthesis here opens a whole predicate, and parseOr() starts again at the lowest
        // precedence. An operand by itself cannot be wrapped: "(a) == 1" fails because an operator
        // is expected after the "a".
        if (eat(QLatin1StringView("("))) {
            Predicate p = parseOr();
            if (!eat(QLatin1StringView(")")))
                setError(QStringLiteral("missing \")\""));
            return p;
        }
        if (eatKeyword(QLatin1StringView("TRUEPREDICATE")))
            return Predicate::truePredicate();
        if (eatKeyword(QLatin1StringView("FALSEPREDICATE")))
            return Predicate::falsePredicate();
        return parseComparison();
    }

    Predicate parseComparison()
    {
        auto modifier = ComparisonModifier::Direct;
        // SOME is another word for ANY and prints as ANY. An attribute with such a name has to be
        // written with '#', because the word is taken as a modifier first.
        if (eatKeyword(QLatin1StringView("ANY")) || eatKeyword(QLatin1StringView("SOME")))
            modifier = ComparisonModifier::Any;
        else if (eatKeyword(QLatin1StringView("ALL")))
            modifier = ComparisonModifier::All;
        Expression left = parseExpression();
        if (!error_.isEmpty())
            return Predicate();
        std::optional<ComparisonOperator> op = parseOperator();
        if (!op) {
            setError(QStringLiteral("expected a comparison operator"));
            return Predicate();
        }
        unsigned options = 0;
        // No spaces are skipped before this test, so options must touch the operator. In name ==
        // [c] "x" the bracket is taken for the start of the operand and refused.
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('[')) {
            ++pos_;
            while (pos_ < s_.size() && s_[pos_] != QLatin1Char(']')) {
                // Letters may come in either case and order. An "n" is accepted but sets no flag,
                // so it leaves no trace when the predicate is printed.
                QChar c = s_[pos_].toLower();
                if (c == QLatin1Char('c'))
                    options |= CaseInsensitive;
                else if (c == QLatin1Char('d'))
                    options |= DiacriticInsensitive;
                else if (c != QLatin1Char('n')) {
                    setError(QStringLiteral("unknown comparison option"));
                    return Predicate();
                }
                ++pos_;
            }
            if (pos_ >= s_.size()) {
                setError(QStringLiteral("missing \"]\""));
                return Predicate();
            }
            ++pos_;
        }
        // A failed right side needs no check here: the comparison is still built around the
        // placeholder, the loops above stop on error_, and parseAll() returns the error instead of
        // the tree.
        Expression right = parseExpression();
        return Predicate::comparison(left, *op, right, options, modifier);
    }

    std::optional<ComparisonOperator> parseOperator()
    {
        struct Sym {
            const char* text;
            ComparisonOperator op;
        };
        // The order matters, since eat() takes the first prefix that fits. If "<" came before
        // "<=", the text "<= 5" would leave "= 5" behind to be read as an operand.
        static const Sym symbols[] = {
            {"==", ComparisonOperator::Equal},          {"!=", ComparisonOperator::NotEqual},
            {"<>", ComparisonOperator::NotEqual},       {"<=", ComparisonOperator::LessOrEqual},
            {"=<", ComparisonOperator::LessOrEqual},    {">=", ComparisonOperator::GreaterOrEqual},
            {"=>", ComparisonOperator::GreaterOrEqual}, {"<", ComparisonOperator::Less},
            {">", ComparisonOperator::Greater},         {"=", ComparisonOperator::Equal},
        };
        for (const Sym& sym : symbols)
            if (eat(QLatin1StringView(sym.text)))
                return sym.op;
        // These are compared as whole words, so their order is free, but a space or other
        // separator must end them: "IN{1, 2}" works while "INx" does not.
        static const Sym words[] = {
            {"IN", ComparisonOperator::In},           {"CONTAINS", ComparisonOperator::Contains},
            {"BEGINSWITH", ComparisonOperator::BeginsWith}, {"ENDSWITH", ComparisonOperator::EndsWith},
            {"LIKE", ComparisonOperator::Like},       {"MATCHES", ComparisonOperator::Matches},
        };
        for (const Sym& w : words)
            if (eatKeyword(QLatin1StringView(w.text)))
                return w.op;
        return std::nullopt;
    }

    std::optional<Value> nextArgument()
    {
        // parse() passes no argument list, so a format specifier in plain predicate text ends in
        // this error as well.
        if (!args_ || nextArg_ >= args_->size()) {
            setError(QStringLiteral("too few arguments for the format"));
            return std::nullopt;
        }
        return (*args_)[nextArg_++];
    }

    static bool isValidKeyPath(const QString& path)
    {
        if (path.isEmpty())
            return false;
        // The empty parts that split() leaves for "a..b", ".a" or "a." are refused, as are a
        // leading digit and characters such as '-'. Reserved words pass: a path given as an
        // argument cannot be mistaken for a keyword, and printing marks it.
        for (const QString& part : path.split(QLatin1Char('.'))) {
            if (part.isEmpty() || part[0].isDigit())
                return false;
            for (QChar c : part)
                if (!isWordChar(c))
                    return false;
        }
        return true;
    }

    Expression parseExpression()
    {
        skipSpace();
        if (pos_ >= s_.size()) {
            setError(QStringLiteral("expected an expression"));
            return Expression();
        }
        // The first character decides the form of the operand: a specifier, a quoted text, a
        // number, a list, or else a word. Words are sorted out last, since they can be literals,
        // function names or key paths.
        QChar c = s_[pos_];
        if (c == QLatin1Char('%'))
            return parseFormatSpecifier();
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            return Expression::constant(parseString());
        // A sign or a point starts a number only when a digit or a point follows, so "-5", ".5"
        // and "-.5" qualify while "-x" ends as a missing expression.
        if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && pos_ + 1 < s_.size()
                            && (s_[pos_ + 1].isDigit() || s_[pos_ + 1] == QLatin1Char('.'))))
            return Expression::constant(parseNumber());
        if (c == QLatin1Char('{')) {
            ++pos_;
            ValueList list;
            if (!eat(QLatin1StringView("}"))) {
                do {
                    // Elements are read as full expressions, so a list can hold nested lists and
                    // format arguments, as in {%d, 2}. Since that also admits key paths and
                    // functions, the kind is checked afterwards. An empty list is allowed, but
                    // "{1,}" fails on the missing element.
                    Expression e = parseExpression();
                    if (!error_.isEmpty())
                        return Expression();
                    if (e.kind() != Expression::Kind::Constant) {
                        setError(QStringLiteral("a list holds constants only"));
                        return Expression();
                    }
                    list.append(e.constantValue());
                } while (eat(QLatin1StringView(",")));
                if (!eat(QLatin1StringView("}"))) {
                    setError(QStringLiteral("missing \"}\""));
                    return Expression();
                }
            }
            return Expression::constant(Value(list));
        }
        bool forcedKeyPath = false;
        if (c == QLatin1Char('#')) {
            forcedKeyPath = true;
            ++pos_;
        }
        // The word is only looked at for now, so that an error about it points at its start.
        QString word = peekWord();
        if (word.isEmpty() || word[0].isDigit()) {
            setError(QStringLiteral("expected an expression"));
            return Expression();
        }
        // With '#' all keyword tests are skipped, and #date names an attribute. These tests come
        // before the one for function calls; otherwise DATE("...") would become a call to a
        // function of that name.
        if (!forcedKeyPath) {
            QString upper = word.toUpper();
            if (upper == QLatin1String("NIL") || upper == QLatin1String("NULL")) {
                pos_ += word.size();
                return Expression::constant(Value());
            }
            if (upper == QLatin1String("YES") || upper == QLatin1String("TRUE")) {
                pos_ += word.size();
                return Expression::constant(Value(true));
            }
            if (upper == QLatin1String("NO") || upper == QLatin1String("FALSE")) {
                pos_ += word.size();
                return Expression::constant(Value(false));
            }
            if (upper == QLatin1String("DATE") || upper == QLatin1String("BINARY")) {
                pos_ += word.size();
                if (!eat(QLatin1StringView("("))) {
                    setError(QStringLiteral("expected \"(\""));
                    return Expression();
                }
                // parseString() takes the character at the cursor as the quote and skips no spaces
                // itself.
                skipSpace();
                Value text = parseString();
                if (!error_.isEmpty())
                    return Expression();
                if (!eat(QLatin1StringView(")"))) {
                    setError(QStringLiteral("missing \")\""));
                    return Expression();
                }
                if (upper == QLatin1String("BINARY"))
                    return Expression::constant(Value(QByteArray::fromBase64(text.toString().toLatin1())));
                auto t = Timestamp::fromIsoString(text.toString());
                if (!t) {
                    setError(QStringLiteral("invalid date"));
                    return Expression();
                }
                return Expression::constant(Value(*t));
            }
            // Whatever reserved word remains has no meaning as an operand: "AND == 1" is refused
            // here, while "#AND == 1" is a comparison.
            if (reservedWords().contains(upper)) {
                setError(QStringLiteral("unexpected keyword %1").arg(word));
                return Expression();
            }
        }
        pos_ += word.size();
        // A function call.
        if (!forcedKeyPath && pos_ < s_.size() && s_[pos_] == QLatin1Char('(')) {
            // The parenthesis must touch the name; with a space between them the word is a key
            // path. Arguments may be any expressions, calls included, and may be absent.
            ++pos_;
            std::vector<Expression> args;
            if (!eat(QLatin1StringView(")"))) {
                do {
                    args.push_back(parseExpression());
                    if (!error_.isEmpty())
                        return Expression();
                } while (eat(QLatin1StringView(",")));
                if (!eat(QLatin1StringView(")"))) {
                    setError(QStringLiteral("missing \")\""));
                    return Expression();
                }
            }
            return Expression::function(word, std::move(args));
        }
        QString path = word;
        // Later parts are not looked up as keywords, so "order.date" and "order.#date" give the
        // same path; the mark is dropped from the stored text. A point that ends the whole text is
        // not consumed here.
        while (pos_ + 1 < s_.size() && s_[pos_] == QLatin1Char('.')) {
            ++pos_;
            if (pos_ < s_.size() && s_[pos_] == QLatin1Char('#'))
                ++pos_;
            QString next = peekWord();
            if (next.isEmpty()) {
                setError(QStringLiteral("incomplete key path"));
                return Expression();
            }
            pos_ += next.size();
            path += QLatin1Char('.') + next;
        }
        return Expression::keyPath(path);
    }

    Expression parseFormatSpecifier()
    {
        // No entry is a prefix of another, so the order is free. The lengths make no difference
        // either, because the argument already carries its kind and all of them convert through
        // toInt().
        static const char* const ints[] = {"%lld", "%llu", "%ld", "%lu", "%d", "%i", "%u"};
        // Accepts any kind of value unchanged, including null and a list, so "id IN %@" can be
        // given its whole list as one argument.
        if (eat(QLatin1StringView("%@"))) {
            auto v = nextArgument();
            return v ? Expression::constant(*v) : Expression();
        }
        if (eat(QLatin1StringView("%K"))) {
            auto v = nextArgument();
            if (!v)
                return Expression();
            // A key path is checked because it becomes part of the structure, not a constant.
            // Numbers are not turned into text for it.
            if (v->kind() != Value::Kind::String || !isValidKeyPath(v->toString())) {
                setError(QStringLiteral("%K needs a key path"));
                return Expression();
            }
            return Expression::keyPath(v->toString());
        }
        if (eat(QLatin1StringView("%lf")) || eat(QLatin1StringView("%f"))) {
            auto v = nextArgument();
            if (!v)
                return Expression();
            if (!v->isNumeric()) {
                setError(QStringLiteral("%f needs a number"));
                return Expression();
            }
            // The constant takes the kind of the specifier, not of the argument: an Int 3 becomes
            // the Double 3.0.
            return Expression::constant(Value(v->toDouble()));
        }
        for (const char* spec : ints) {
            if (eat(QLatin1StringView(spec))) {
                auto v = nextArgument();
                if (!v)
                    return Expression();
                if (!v->isNumeric()) {
                    setError(QStringLiteral("%d needs a number"));
                    return Expression();
                }
                // Fractions are cut here, so %d with 2.9 gives 2; a boolean true gives 1.
                return Expression::constant(Value(v->toInt()));
            }
        }
        setError(QStringLiteral("unknown format specifier"));
        return Expression();
    }

    Value parseString()
    {
        // Whichever quote opens the text must close it, so the other one can appear inside without
        // an escape.
        QChar quote = s_[pos_++];
        QString out;
        while (pos_ < s_.size() && s_[pos_] != quote) {
            QChar c = s_[pos_++];
            if (c == QLatin1Char('\\') && pos_ < s_.size()) {
                QChar e = s_[pos_++];
                switch (e.unicode()) {
                case 'n': out += QLatin1Char('\n'); break;
                case 'r': out += QLatin1Char('\r'); break;
                case 't': out += QLatin1Char('\t'); break;
                case 'u': {
                    bool ok = false;
                    // Exactly four characters are read as one UTF-16 unit, so a character beyond
                    // that range needs two escapes in a row. Fewer than four left in the text
                    // leaves ok false and is an error.
                    uint code = pos_ + 4 <= s_.size() ? s_.mid(pos_, 4).toUInt(&ok, 16) : 0;
                    if (!ok) {
                        setError(QStringLiteral("invalid \\u escape"));
                        return Value();
                    }
                    out += QChar(char16_t(code));
                    pos_ += 4;
                    break;
                }
                // Any other escaped character stands for itself, which covers both quotes and the
                // backslash.
                default: out += e;
                }
            } else {
                out += c;
            }
        }
        if (pos_ >= s_.size()) {
            setError(QStringLiteral("unterminated string"));
            return Value();
        }
        ++pos_;
        return Value(out);
    }

    Value parseNumber()
    {
        qsizetype start = pos_;
        if (s_[pos_] == QLatin1Char('-'))
            ++pos_;
        bool isDouble = false;
        while (pos_ < s_.size()) {
            QChar c = s_[pos_];
            if (c.isDigit()) {
                ++pos_;
            } else if (c == QLatin1Char('.') || c == QLatin1Char('e') || c == QLatin1Char('E')) {
                // The scan is deliberately loose: "1.2.3" is gathered whole, and the test below
                // that the conversion reached the end refuses it. A sign is taken only right after
                // the exponent letter, so "1-2" stops after the 1.
                isDouble = true;
                ++pos_;
                if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && pos_ < s_.size()
                    && (s_[pos_] == QLatin1Char('-') || s_[pos_] == QLatin1Char('+')))
                    ++pos_;
            } else {
                break;
            }
        }
        QByteArray text = s_.mid(start, pos_ - start).toLatin1();
        const char* b = text.constData();
        const char* e = b + text.size();
        // An integer too large for 64 bits is not an error: 9223372036854775808 fails this
        // conversion, falls through and becomes a Double.
        if (!isDouble) {
            qint64 i = 0;
            auto r = std::from_chars(b, e, i);
            if (r.ec == std::errc() && r.ptr == e)
                return Value(i);
        }
        double d = 0;
        auto r = std::from_chars(b, e, d);
        // from_chars leaves d untouched when the value does not fit, so the result is chosen here:
        // "1e-999" becomes zero and "1e999" infinity, each with the sign of the text. The second
        // case is how printed infinities are read.
        if (r.ec == std::errc::result_out_of_range && r.ptr == e) {
            bool negative = text.startsWith('-');
            if (text.toLower().contains("e-"))
                return Value(negative ? -0.0 : 0.0);
            double inf = std::numeric_limits<double>::infinity();
            return Value(negative ? -inf : inf);
        }
        if (r.ec != std::errc() || r.ptr != e) {
            setError(QStringLiteral("invalid number"));
            return Value();
        }
        return Value(d);
    }
};

} // namespace

Result<Predicate> Predicate::parse(QStringView text)
{
    return Parser(text, nullptr).parseAll();
}

Result<Predicate> Predicate::fromFormat(QStringView format, const ValueList& arguments)
{
    // Arguments enter the tree as finished constants or checked key paths and are not read as
    // predicate text, so quotes or operators inside a text argument have no effect on the
    // structure.
    return Parser(format, &arguments).parseAll();
}

} // namespace store
