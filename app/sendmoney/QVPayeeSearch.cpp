/*
 * Finds known receivers for typed text and turns that text into addresses to pay. The constructor
 * builds three hashes of positions in the receiver list, by display text, folded name and
 * lower-case address, and resolve() tries them in that order before it accepts a new address.
 * resolveAll() splits the text with tokens(), resolves each piece and sorts the results into
 * receivers and refusals. Substring search scans the list itself and uses none of the hashes.
 */
#include "app/sendmoney/QVPayeeSearch.h"

#include "store/predicate/StringMatching.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

namespace {

// Removes every angle bracket, not just an outer pair.
QString stripBrackets(QString text)
{
    text.remove(QLatin1Char('<'));
    text.remove(QLatin1Char('>'));
    return text.trimmed();
}

} // namespace

QVPayeeSearch::QVPayeeSearch(QList<QVPayeeEntry> receivers)
    : m_receivers(std::move(receivers))
{
    // The hashes store indexes into m_receivers, so the list must not be reordered or shortened
    // after this.
    for (qsizetype i = 0; i < m_receivers.size(); ++i) {
        const QVPayeeEntry& receiver = m_receivers.at(i);
        if (!isEmailAddress(receiver.email))
            continue; // nobody can be paid without an address
        if (!m_byDisplayName.contains(displayName(receiver)))
            m_byDisplayName.insert(displayName(receiver), i);
        // All positions are kept for a name, so that resolve() can tell a unique name from a
        // shared one.
        if (!receiver.name.isEmpty())
            m_byName[store::foldForComparison(receiver.name, store::CaseInsensitive | store::DiacriticInsensitive)].append(i);
    }
    // Runs backwards because insert() overwrites: if receivers 0 and 2 share an address, 2 is
    // stored first and then replaced by 0, so the first in the list wins.
    for (qsizetype i = m_receivers.size() - 1; i >= 0; --i)
        if (isEmailAddress(m_receivers.at(i).email))
            m_byEmail.insert(m_receivers.at(i).email.toLower(), i);
}

QString QVPayeeSearch::displayName(const QVPayeeEntry& receiver)
{
    if (!receiver.name.isEmpty() && !receiver.email.isEmpty())
        return QStringLiteral("%1 <%2>").arg(receiver.name, receiver.email);
    return receiver.name.isEmpty() ? receiver.email : receiver.name;
}

bool QVPayeeSearch::isEmailAddress(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)+$)"));
    // The length is tested first, so a long pasted text never reaches the pattern.
    return text.size() <= 254 && pattern.match(text).hasMatch();
}

// One matching word is enough. Receivers without a valid address can be found here too, although
// resolve() does not know them by name.
QList<QVPayeeEntry> QVPayeeSearch::receiversForSubstring(const QString& text) const
{
    if (text.isEmpty())
        return m_receivers;
    QStringList words;
    for (const QString& word : text.split(QLatin1Char(' ')))
        if (!word.isEmpty())
            words << store::foldForComparison(word, store::CaseInsensitive | store::DiacriticInsensitive);
    QList<QVPayeeEntry> found;
    if (words.isEmpty())
        return found;
    for (const QVPayeeEntry& receiver : m_receivers) {
        const QString email = store::foldForComparison(receiver.email, store::CaseInsensitive | store::DiacriticInsensitive);
        const QString name = store::foldForComparison(receiver.name, store::CaseInsensitive | store::DiacriticInsensitive);
        for (const QString& word : words) {
            if (email.contains(word) || name.contains(word)) {
                found << receiver;
                // Leaves the word loop, so a receiver that matches several words is listed once.
                break;
            }
        }
    }
    return found;
}

// The order matters: an exact display text is unambiguous, so it goes before the name. A name
// shared by two receivers is not guessed at; it falls through to the address check, which refuses
// it unless the text is itself an address.
std::optional<QVPayeeEntry> QVPayeeSearch::resolve(const QString& token) const
{
    const QString text = token.trimmed();
    if (text.isEmpty())
        return std::nullopt;

    // A completion chosen before comes back as its display text.
    if (const auto found = m_byDisplayName.constFind(text); found != m_byDisplayName.constEnd())
        return m_receivers.at(*found);
    // A known name (case and accents aside), when only one receiver has it.
    if (const auto found = m_byName.constFind(store::foldForComparison(text, store::CaseInsensitive | store::DiacriticInsensitive)); found != m_byName.constEnd() && found->size() == 1)
        return m_receivers.at(found->front());

    // The key: the whole text, or the part in angle brackets of "Name <address>".
    QString key = text;
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // With several words only a part in angle brackets can be the address. "Name <address>" yields
    // the address, while "Name address" leaves the key empty and is refused.
    if (parts.size() > 1) {
        key.clear();
        for (const QString& part : parts)
            if (part.startsWith(QLatin1Char('<')) && part.endsWith(QLatin1Char('>'))) {
                key = part;
                break;
            }
    }
    const QString address = stripBrackets(key);
    if (!isEmailAddress(address))
        return std::nullopt;
    // A known address brings back the stored receiver, including its name, whatever case was
    // typed.
    if (const auto found = m_byEmail.constFind(address.toLower()); found != m_byEmail.constEnd())
        return m_receivers.at(*found);
    return QVPayeeEntry{QString(), address};
}

QStringList QVPayeeSearch::tokens(const QString& text)
{
    // Line breaks separate as well, so a pasted list with one receiver per line works.
    static const QRegularExpression separators(QStringLiteral("[,;\\n]"));
    QStringList result;
    for (const QString& token : text.split(separators))
        if (!token.trimmed().isEmpty())
            result << token.trimmed();
    return result;
}

QVPayeeSearch::Resolution QVPayeeSearch::resolveAll(const QString& text) const
{
    Resolution resolution;
    QSet<QString> seen;
    for (const QString& token : tokens(text)) {
        const std::optional<QVPayeeEntry> receiver = resolve(token);
        if (!receiver) {
            resolution.refused << token;
            continue;
        }
        // Duplicates are judged by address and not by token: a receiver given once by name and
        // once by address is paid once. Refused tokens are not merged.
        const QString address = receiver->email.toLower();
        if (!seen.contains(address)) {
            seen.insert(address);
            resolution.receivers << *receiver;
        }
    }
    return resolution;
}
