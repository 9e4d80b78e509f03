/*
 * Builds the account row of the smart-folder editor from two sources: the accounts passed in and
 * the account IDs found in the folder's predicate. The overload for account objects reduces them
 * to pairs of ID and name and hands these to the other one. That one then walks the predicate for
 * IDs not yet listed, so that a condition on a missing account can still be shown and kept.
 */
#include "app/smartfolders/QVAccountPredicateEditorRowTemplate.h"

#include "store/entities/QVPayPalAccount.h"

std::optional<QVPredicateRowTemplate> QVAccountPredicateEditorRowTemplate::templateWithAccounts(
    const QList<std::pair<QString, QString>>& accounts, const std::optional<store::Predicate>& existingPredicate)
{
    QList<QVRowItem> choices;
    QStringList listed;
    for (const auto& [uniqueID, name] : accounts) {
        // An ID may appear once in the popup, since choices are found by their ID; the first name
        // given for it wins.
        if (uniqueID.isEmpty() || listed.contains(uniqueID))
            continue;
        listed << uniqueID;
        choices.append({uniqueID, name.isEmpty() ? uniqueID : name});
    }
    if (existingPredicate) {
        // With accounts A and B and a predicate that names B and C, the choices become A, B and
        // then C as a deleted account.
        for (const QString& uniqueID : accountUniqueIDsInPredicate(*existingPredicate)) {
            if (listed.contains(uniqueID))
                continue;
            listed << uniqueID;
            choices.append({uniqueID, tr("Deleted Account")});
        }
    }
    if (choices.isEmpty())
        return std::nullopt;
    QVPredicateRowTemplate rowTemplate;
    rowTemplate.identifier = kIdentifier;
    rowTemplate.leftExpressions = {{kKeyPath, tr("Account")}};
    rowTemplate.operators = {store::ComparisonOperator::Equal, store::ComparisonOperator::NotEqual};
    rowTemplate.operatorTitles = {{store::ComparisonOperator::Equal, tr("is")},
                                  {store::ComparisonOperator::NotEqual, tr("is not")}};
    rowTemplate.valueKind = QVRowValueKind::Choice;
    rowTemplate.choices = choices;
    return rowTemplate;
}

std::optional<QVPredicateRowTemplate> QVAccountPredicateEditorRowTemplate::templateWithAccounts(
    const std::vector<std::shared_ptr<QVPayPalAccount>>& accounts, const std::optional<store::Predicate>& existingPredicate)
{
    QList<std::pair<QString, QString>> pairs;
    for (const auto& account : accounts)
        if (account)
            pairs.append({account->uniqueID(), account->name()});
    return templateWithAccounts(pairs, existingPredicate);
}

QStringList QVAccountPredicateEditorRowTemplate::accountUniqueIDsInPredicate(const store::Predicate& predicate)
{
    QStringList ids;
    switch (predicate.kind()) {
    case store::Predicate::Kind::And:
    case store::Predicate::Kind::Or:
    case store::Predicate::Kind::Not:
        // Compounds are searched to any depth. An ID compared twice is returned twice;
        // templateWithAccounts drops the repeat.
        for (const store::Predicate& sub : predicate.subpredicates())
            ids << accountUniqueIDsInPredicate(sub);
        break;
    case store::Predicate::Kind::Comparison:
        // The operator is not looked at, so "is" and "is not" both count. The key path must stand
        // on the left and a string constant on the right; other comparisons add nothing.
        if (predicate.left().kind() == store::Expression::Kind::KeyPath && predicate.left().keyPath() == kKeyPath
            && predicate.right().kind() == store::Expression::Kind::Constant
            && predicate.right().constantValue().kind() == store::Value::Kind::String)
            ids << predicate.right().constantValue().toString();
        break;
    default:
        break;
    }
    return ids;
}
