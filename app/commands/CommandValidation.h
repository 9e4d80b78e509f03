#pragma once
// When each command can be used: one function of a small state that the main window gathers at
// every selection or state change. No widgets here, so the rules are tested without a window.

#include "app/commands/Command.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <array>
#include <optional>
#include <vector>

namespace app::commands {

// What the rules need to know of one selected row of the transaction list.
struct TransactionFacts {
    bool isTransaction = true; // false for a row that is not a PayPal transaction
    QString direction;         // "incoming", "outgoing", "neutral", "bill"
    QString payerEmail;
    QString receiver;
    QString transactionType;
    QString paymentStatus;
    bool suppressed = false;
};

// A transaction type and a payment status that cannot be refunded; "any" matches every value.
struct NonRefundableRule {
    QString type;
    QString status;
};
using NonRefundableRules = std::vector<NonRefundableRule>;

struct CommandState {
    bool appLaunchComplete = false;
    qsizetype listCount = 0;               // rows of the transaction list
    // The selected rows in list order. For a selection of more than one row the window may stop
    // reading after the first row with a mail address; selectedCount then tells the full count.
    std::vector<TransactionFacts> selection;
    qsizetype selectedCount = 0; // below selection.size(): selection.size() counts
    bool accountSelected = false;          // an account row of the source list is selected
    qsizetype storeAccountCount = 0;       // accounts in the store
    bool downloading = false;              // a download shows progress
    bool usesExampleDatabase = false;      // refused at the command, not by the rules
    // The non-refundable rules; needed only when one incoming transaction is selected (null: none).
    const NonRefundableRules* nonRefundableRules = nullptr;
};

struct CommandEnabling {
    std::array<bool, kCommandCount> enabled{};
    // Toolbar items wait for the end of the launch; menu items do not.
    bool toolbarEnabled = false;

    bool isEnabled(Command c) const { return enabled[std::size_t(c)]; }
};

// The number of selected rows.
qsizetype selectedRowCount(const CommandState& state);

// The enabled state of one command under the state.
bool validateSelector(Command command, const CommandState& state);
// Every command at once.
CommandEnabling validateCommands(const CommandState& state);

// The one selected row when exactly one is selected and it is a transaction.
std::optional<TransactionFacts> singleSelectedTransaction(const CommandState& state);
// True when the first matching rule forbids refunding a transaction of this type and status.
bool matchesNonRefundableRule(const NonRefundableRules& rules, const QString& transactionType, const QString& paymentStatus);
// Reads the rules of a property list (an array of {"type", "status"}); a missing or unreadable
// file gives no rules.
NonRefundableRules readNonRefundableRules(const QString& path);
// The bundle's rules, read once per process at the first call.
const NonRefundableRules& sharedNonRefundableRules();

// The mail address of a selected transaction: the payer's for incoming money, the receiver's for
// outgoing money; empty when there is none.
QString mailAddressForTransaction(const TransactionFacts& transaction);
// One address per selected transaction that has one, in selection order.
QStringList mailAddressesForSelection(const std::vector<TransactionFacts>& selection);
// "mailto:" and the address, the address kept whole as the link's path whatever it holds.
QUrl mailtoUrl(const QString& address);

// The left column's width for a proposed divider position in a split view of this width: at least
// 200, and at most the width less 500 for the list.
int constrainSplitPosition(int proposed, int splitViewWidth);

} // namespace app::commands
