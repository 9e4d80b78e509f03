#pragma once
// The filter bar's logic: five direction states and a search text in a category become the filter
// predicate, handed to the delegate. No widgets: the bar's buttons and field call in here.

#include "store/predicate/Predicate.h"

#include <QtCore/QStringList>

#include <functional>
#include <optional>

class QVFilterViewController {
public:
    // filterController:newPredicate:
    using Delegate = std::function<void(QVFilterViewController& controller, const std::optional<store::Predicate>&)>;

    QVFilterViewController() = default;

    void setDelegate(Delegate delegate) { m_delegate = std::move(delegate); }

    // Tags: 0 all, 1 incoming, 2 outgoing, 3 neutral, 4 bill; another tag clears every state.
    void pressedButton(int tag);
    void setSearchString(const QString& text) { m_searchString = text; }
    const QString& searchString() const { return m_searchString; }
    // The search field's action.
    void searchField() { generatePredicate(); }
    // Tags 0..7 (see keyPathsForSearchCategory).
    void setSearchCategory(unsigned tag);
    unsigned searchCategory() const { return m_searchCategory; }

    bool allState() const { return m_all; }
    bool incomingState() const { return m_incoming; }
    bool outgoingState() const { return m_outgoing; }
    bool neutralState() const { return m_neutral; }
    bool billState() const { return m_bill; }

    // Computes the predicate and hands it to the delegate (nothing without a delegate).
    void generatePredicate();
    std::optional<store::Predicate> predicate() const;
    // Its two parts: the direction condition and the words' condition.
    std::optional<store::Predicate> directionPredicate() const;
    std::optional<store::Predicate> searchPredicate() const;

    static QStringList keyPathsForSearchCategory(unsigned tag);
    // The words of a search text: split at single spaces, empty pieces skipped.
    static QStringList searchWords(const QString& text);

private:
    Delegate m_delegate;
    QString m_searchString;
    unsigned m_searchCategory = 0;
    bool m_all = true;
    bool m_incoming = false;
    bool m_outgoing = false;
    bool m_neutral = false;
    bool m_bill = false;
};
