/*
 * Decides which commands are usable from a CommandState alone, without reading the window or the
 * store. validateCommands() asks validateSelector() about each command, and the rules that need
 * one transaction go through singleSelectedTransaction(), so they agree on what counts as a single
 * selection. Refunds are also checked against a rule list that is read from the bundle once and
 * reaches the rules through the state. The mail helpers and the divider limit are separate pure
 * functions.
 */
#include "app/commands/CommandValidation.h"

#include "platform/Bundle.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace app::commands {

namespace {

// Compared exactly, including case, with the direction strings of the facts and the values in the
// property list.
const QString kAny = QStringLiteral("any");
const QString kIncoming = QStringLiteral("incoming");
const QString kOutgoing = QStringLiteral("outgoing");

// A null rule list forbids nothing, so a single incoming transaction is then refundable.
bool validateRefundTransaction(const CommandState& state)
{
    const auto single = singleSelectedTransaction(state);
    if (!single || single->direction != kIncoming)
        return false;
    return !state.nonRefundableRules
        || !matchesNonRefundableRule(*state.nonRefundableRules, single->transactionType, single->paymentStatus);
}

bool validateRemoveTransaction(const CommandState& state)
{
    const auto single = singleSelectedTransaction(state);
    return single && !single->suppressed;
}

// One address is enough, which is why the state may stop listing rows after the first one that has
// it.
bool validateSendMail(const CommandState& state)
{
    return std::any_of(state.selection.begin(), state.selection.end(),
                       [](const TransactionFacts& t) { return !mailAddressForTransaction(t).isEmpty(); });
}

} // namespace

// The names do not all match the controller's handlers: Find gives "performFindPanelAction" and
// Quit gives "terminate". With no default case, a compiler can warn when a new command is left
// out.
const char* selectorName(Command command)
{
    switch (command) {
    case Command::ShowAboutPanel: return "showAboutPanel";
    case Command::Preferences: return "preferencesAction";
    case Command::RemoveEncryptionOfDatabase: return "removeEncryptionOfDatabase";
    case Command::Quit: return "terminate";
    case Command::AddSmartFolder: return "addSmartFolder";
    case Command::Save: return "saveAction";
    case Command::ExportCSV: return "exportCSVAction";
    case Command::Undo: return "undo";
    case Command::Redo: return "redo";
    case Command::Find: return "performFindPanelAction";
    case Command::UpdateTransactions: return "updateTransactions";
    case Command::RefundTransaction: return "refundTransaction";
    case Command::SendMoney: return "sendMoney";
    case Command::SendMail: return "sendMail";
    case Command::AddToAddressBook: return "addToAddressBook";
    case Command::RemoveTransaction: return "removeTransaction";
    case Command::VisitWebsite: return "visitWebsite";
    case Command::CredentialsHelp: return "credentialsHelp";
    case Command::DebugShowIntroPanel: return "debugShowIntroPanel";
    case Command::DebugDeleteAllTransactions: return "debugDeleteAllTransactions";
    case Command::DebugSaveAsXML: return "debugSaveAsXML";
    }
    return "";
}

const std::array<Command, kCommandCount>& allCommands()
{
    // Built once by counting up, so the enumerators must run from 0 to kCommandCount - 1 without
    // gaps.
    static const std::array<Command, kCommandCount> commands = [] {
        std::array<Command, kCommandCount> all{};
        for (std::size_t i = 0; i < kCommandCount; ++i)
            all[i] = Command(i);
        return all;
    }();
    return commands;
}

bool validateSelector(Command command, const CommandState& state)
{
    switch (command) {
    case Command::RefundTransaction: return validateRefundTransaction(state);
    case Command::ExportCSV: return state.listCount > 0;
    // Uses the row count, not the facts, so a shortened selection does not matter.
    case Command::AddToAddressBook: return selectedRowCount(state) > 0;
    case Command::UpdateTransactions: return !state.downloading;
    case Command::SendMoney: return state.accountSelected || state.storeAccountCount > 0;
    case Command::RemoveTransaction: return validateRemoveTransaction(state);
    case Command::SendMail: return validateSendMail(state);
    // Commands without a rule are enabled, so a new command that needs a condition must get a case
    // here.
    default: return true;
    }
}

CommandEnabling validateCommands(const CommandState& state)
{
    CommandEnabling result;
    for (Command c : allCommands())
        result.enabled[std::size_t(c)] = validateSelector(c, state);
    result.toolbarEnabled = state.appLaunchComplete;
    return result;
}

qsizetype selectedRowCount(const CommandState& state)
{
    // The larger number wins: a state with two facts and selectedCount left at 0 counts 2, and a
    // shortened one with two facts and selectedCount 3 counts 3.
    return std::max<qsizetype>(state.selectedCount, qsizetype(state.selection.size()));
}

std::optional<TransactionFacts> singleSelectedTransaction(const CommandState& state)
{
    // Both numbers must be 1. The size check also covers a selected row that gave no facts, where
    // front() would be called on an empty vector.
    if (selectedRowCount(state) != 1 || state.selection.size() != 1 || !state.selection.front().isTransaction)
        return std::nullopt;
    return state.selection.front();
}

bool matchesNonRefundableRule(const NonRefundableRules& rules, const QString& transactionType, const QString& paymentStatus)
{
    // An empty list matches nothing. A rule with type "X" and status "any" matches type "X" in
    // whatever status, while a rule with type "any" and status "S" matches status "S" for whatever
    // type.
    return std::any_of(rules.begin(), rules.end(), [&](const NonRefundableRule& rule) {
        if (rule.type == kAny)
            return rule.status == paymentStatus;
        if (rule.type != transactionType)
            return false;
        return rule.status == kAny || rule.status == paymentStatus;
    });
}

NonRefundableRules readNonRefundableRules(const QString& path)
{
    NonRefundableRules rules;
    if (path.isEmpty())
        return rules;
    const QVariant list = platform::readPropertyList(path);
    // A value that is not a list converts to an empty one, so the loop does not run.
    for (const QVariant& entry : list.toList()) {
        const QVariantMap map = entry.toMap();
        const QVariant type = map.value(QStringLiteral("type"));
        const QVariant status = map.value(QStringLiteral("status"));
        // Entries without both strings are no rules.
        if (type.typeId() == QMetaType::QString && status.typeId() == QMetaType::QString)
            rules.push_back({type.toString(), status.toString()});
    }
    return rules;
}

const NonRefundableRules& sharedNonRefundableRules()
{
    // An empty result is kept as well; the file is not tried again until the next start.
    static const NonRefundableRules rules = readNonRefundableRules(
        platform::Bundle::mainBundle().pathForResource(QStringLiteral("nonRefundableTransactionTypes"), QStringLiteral("plist")));
    return rules;
}

QString mailAddressForTransaction(const TransactionFacts& transaction)
{
    if (transaction.direction == kIncoming)
        return transaction.payerEmail;
    if (transaction.direction == kOutgoing)
        return transaction.receiver;
    // Directions such as "neutral" or "bill" have no other party to write to here.
    return {};
}

// Duplicates stay: two payments from the same payer give that address twice.
QStringList mailAddressesForSelection(const std::vector<TransactionFacts>& selection)
{
    QStringList addresses;
    for (const TransactionFacts& t : selection)
        if (const QString a = mailAddressForTransaction(t); !a.isEmpty())
            addresses << a;
    return addresses;
}

QUrl mailtoUrl(const QString& address)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Decoded mode takes the text literally: a percent sign starts no escape, and a question mark
    // stays in the path instead of opening a query.
    url.setPath(address, QUrl::DecodedMode);
    return url;
}

// In a view 1000 wide, 150 becomes 200, 300 stays and 640 becomes 500.
int constrainSplitPosition(int proposed, int splitViewWidth)
{
    if (proposed < 200)
        return 200;
    return std::min(proposed, splitViewWidth - 500);
}

} // namespace app::commands
