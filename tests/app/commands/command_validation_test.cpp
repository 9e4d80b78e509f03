// The enabling rules of the menu and toolbar commands, as a table of states, and the small rules
// around them (non-refundable transactions, mail addresses, the split view).
#include "app/commands/CommandValidation.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <map>
#include <set>

using namespace app::commands;

namespace {

// Starts from facts that allow a refund, mail and removal; tests then change one field to see
// which command drops out. An empty address stands for a payer without e-mail.
TransactionFacts incoming(const QString& email = QStringLiteral("buyer@example.com"))
{
    TransactionFacts t;
    t.direction = QStringLiteral("incoming");
    t.payerEmail = email;
    t.transactionType = QStringLiteral("Payment");
    t.paymentStatus = QStringLiteral("Completed");
    return t;
}

// The address sits in receiver here, not in payerEmail, because the side that supplies the mail
// address depends on the direction.
TransactionFacts outgoing(const QString& receiver = QStringLiteral("shop@example.com"))
{
    TransactionFacts t;
    t.direction = QStringLiteral("outgoing");
    t.receiver = receiver;
    t.transactionType = QStringLiteral("Payment");
    t.paymentStatus = QStringLiteral("Completed");
    return t;
}

// A launched window over a list of 40 transactions in a store with two accounts, nothing selected.
CommandState baseState()
{
    CommandState s;
    s.appLaunchComplete = true;
    s.listCount = 40;
    s.storeAccountCount = 2;
    return s;
}

const NonRefundableRules& shippedRules()
{
    // Being static, the rules are read on first use and outlive every test. CommandState keeps
    // only a pointer to them, so they must not be a temporary.
    static const NonRefundableRules rules = readNonRefundableRules(QStringLiteral(QUORVEL_SOURCE_DIR "/resources/nonRefundableTransactionTypes.plist"));
    return rules;
}

// The commands whose enabling depends on the state; every other command is always enabled.
const std::vector<Command> kRuled = {Command::RefundTransaction, Command::ExportCSV,   Command::AddToAddressBook,
                                     Command::UpdateTransactions, Command::SendMoney,  Command::RemoveTransaction,
                                     Command::SendMail};

} // namespace

TEST(CommandValidation, TableOfStates)
{
    // Each row changes a fresh base state and names the ruled commands that must then be enabled.
    // A ruled command left out of the set is expected to be disabled.
    struct Row {
        const char* name;
        std::function<void(CommandState&)> change;
        std::set<Command> enabled; // of kRuled
    };
    using C = Command;
    const std::vector<Row> rows = {
        {"no selection", [](CommandState&) {}, {C::ExportCSV, C::UpdateTransactions, C::SendMoney}},
        {"one account", [](CommandState& s) { s.accountSelected = true; }, {C::ExportCSV, C::UpdateTransactions, C::SendMoney}},
        {"several accounts",
         [](CommandState& s) {
             s.accountSelected = true;
             // The size of the list makes no difference as long as it is not empty: 80, 40 and 12
             // entries give the same set, and only 0 takes ExportCSV away.
             s.listCount = 80;
         },
         {C::ExportCSV, C::UpdateTransactions, C::SendMoney}},
        {"a smart folder", [](CommandState& s) { s.listCount = 12; }, {C::ExportCSV, C::UpdateTransactions, C::SendMoney}},
        {"an empty list", [](CommandState& s) { s.listCount = 0; }, {C::UpdateTransactions, C::SendMoney}},
        {"example database open",
         [](CommandState& s) {
             s.usesExampleDatabase = true;
             // A single account is still enough for SendMoney; the last row shows that zero is
             // not.
             s.storeAccountCount = 1;
             s.selection = {incoming()};
         },
         // The example database is refused when a command runs, not by the rules.
         {C::RefundTransaction, C::ExportCSV, C::AddToAddressBook, C::UpdateTransactions, C::SendMoney, C::RemoveTransaction, C::SendMail}},
        {"download running", [](CommandState& s) { s.downloading = true; }, {C::ExportCSV, C::SendMoney}},
        {"one refundable transaction",
         [](CommandState& s) {
             s.selection = {incoming()};
             // The shipped rules have no entry against a completed "Payment", so the refund stays
             // enabled with the rules in force.
             s.nonRefundableRules = &shippedRules();
         },
         {C::RefundTransaction, C::ExportCSV, C::AddToAddressBook, C::UpdateTransactions, C::SendMoney, C::RemoveTransaction, C::SendMail}},
        {"one outgoing transaction", [](CommandState& s) { s.selection = {outgoing()}; },
         {C::ExportCSV, C::AddToAddressBook, C::UpdateTransactions, C::SendMoney, C::RemoveTransaction, C::SendMail}},
        {"one refunded transaction",
         [](CommandState& s) {
             TransactionFacts t = incoming();
             // Against the refundable row only the status differs, and only RefundTransaction
             // drops out.
             t.paymentStatus = QStringLiteral("Refunded");
             s.selection = {t};
             s.nonRefundableRules = &shippedRules();
         },
         {C::ExportCSV, C::AddToAddressBook, C::UpdateTransactions, C::SendMoney, C::RemoveTransaction, C::SendMail}},
        {"one removed transaction",
         [](CommandState& s) {
             // Two changes with separate effects: the missing address takes SendMail away, and the
             // suppressed flag takes RemoveTransaction away. The refund stays, since no rules are
             // set.
             TransactionFacts t = incoming(QString());
             t.suppressed = true;
             s.selection = {t};
         },
         {C::RefundTransaction, C::ExportCSV, C::AddToAddressBook, C::UpdateTransactions, C::SendMoney}},
        {"two selected transactions", [](CommandState& s) { s.selection = {incoming(QString()), outgoing()}; },
         {C::ExportCSV, C::AddToAddressBook, C::UpdateTransactions, C::SendMoney, C::SendMail}},
        {"a large selection read up to its first address",
         [](CommandState& s) {
             s.selection = {outgoing()};
             // The selection holds the facts of one transaction while the count says 5000.
             // RemoveTransaction must go by the count, otherwise this would pass for a single
             // selected row.
             s.selectedCount = 5000;
         },
         {C::ExportCSV, C::AddToAddressBook, C::UpdateTransactions, C::SendMoney, C::SendMail}},
        {"two selected without addresses", [](CommandState& s) { s.selection = {incoming(QString()), outgoing(QString())}; },
         {C::ExportCSV, C::AddToAddressBook, C::UpdateTransactions, C::SendMoney}},
        {"a row that is no transaction",
         [](CommandState& s) {
             TransactionFacts t = incoming();
             // Refund and removal need a real transaction. Mail stays enabled because the facts
             // still carry an address.
             t.isTransaction = false;
             s.selection = {t};
         },
         {C::ExportCSV, C::AddToAddressBook, C::UpdateTransactions, C::SendMoney, C::SendMail}},
        {"no account in the store", [](CommandState& s) { s.storeAccountCount = 0; }, {C::ExportCSV, C::UpdateTransactions}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The state is rebuilt for each row, so no change carries over into the next one.
        CommandState state = baseState();
        row.change(state);
        const CommandEnabling enabling = validateCommands(state);
        for (Command c : allCommands()) {
            const bool ruled = std::find(kRuled.begin(), kRuled.end(), c) != kRuled.end();
            // Commands outside kRuled are expected to be enabled in every row, so a new rule for
            // one of them has to be entered in kRuled as well.
            const bool expected = ruled ? row.enabled.count(c) > 0 : true;
            EXPECT_EQ(enabling.isEnabled(c), expected) << selectorName(c);
            // The rules can be asked for all commands together or for a single one, and both ways
            // must give the same answer.
            EXPECT_EQ(validateSelector(c, state), expected) << selectorName(c);
        }
        // No row touches appLaunchComplete, which is true in the base state.
        EXPECT_TRUE(enabling.toolbarEnabled);
    }
}

TEST(CommandValidation, ToolbarWaitsForTheEndOfTheLaunch)
{
    CommandState state = baseState();
    state.appLaunchComplete = false;
    // Only the launch flag differs from the base state, so nothing else can account for the
    // disabled toolbar.
    const CommandEnabling enabling = validateCommands(state);
    EXPECT_FALSE(enabling.toolbarEnabled);
    // Menu items follow their rules all the same.
    EXPECT_TRUE(enabling.isEnabled(Command::UpdateTransactions));
}

TEST(CommandValidation, NonRefundableRules)
{
    // "any" in a rule matches every value of that field. For "Payment" with "Refunded" the second
    // rule fails on the status, and the third matches through its type.
    const NonRefundableRules rules = {{QStringLiteral("Subscription Payment"), QStringLiteral("any")},
                                      {QStringLiteral("Payment"), QStringLiteral("Pending")},
                                      {QStringLiteral("any"), QStringLiteral("Refunded")}};
    struct Case {
        const char* type;
        const char* status;
        bool refundable;
    };
    const Case cases[] = {
        {"Subscription Payment", "Completed", false}, // type with status "any"
        {"Subscription Payment", "Pending", false},
        {"Payment", "Completed", true},               // the type's rule names another status
        {"Payment", "Pending", false},                // type and status
        {"Payment", "Refunded", false},               // a rule of type "any" names the status
        {"Web Accept", "Refunded", false},
        {"Web Accept", "Completed", true},
        {"any", "Completed", true},                   // "any" is no value of a transaction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " / " + c.status);
        // A matching rule forbids the refund, hence the negation.
        EXPECT_EQ(matchesNonRefundableRule(rules, QString::fromUtf8(c.type), QString::fromUtf8(c.status)), !c.refundable);
        CommandState state = baseState();
        TransactionFacts t = incoming();
        t.transactionType = QString::fromUtf8(c.type);
        t.paymentStatus = QString::fromUtf8(c.status);
        // The transaction is incoming and the only one selected, so the rules alone decide whether
        // the refund is enabled.
        state.selection = {t};
        state.nonRefundableRules = &rules;
        EXPECT_EQ(validateSelector(Command::RefundTransaction, state), c.refundable);
    }
    // Without rules every single incoming transaction can be refunded; outgoing ones never.
    CommandState state = baseState();
    // The fresh base state has no rules set, unlike the states in the loop above.
    state.selection = {incoming()};
    EXPECT_TRUE(validateSelector(Command::RefundTransaction, state));
    state.selection = {outgoing()};
    EXPECT_FALSE(validateSelector(Command::RefundTransaction, state));
}

TEST(CommandValidation, RulesFileIsReadOnceAndBadEntriesAreSkipped)
{
    // The rules must not be empty, or the "Payment" check below would pass without having tested
    // anything.
    ASSERT_FALSE(shippedRules().empty());
    EXPECT_TRUE(matchesNonRefundableRule(shippedRules(), QStringLiteral("Refund"), QStringLiteral("Completed")));
    EXPECT_FALSE(matchesNonRefundableRule(shippedRules(), QStringLiteral("Payment"), QStringLiteral("Completed")));

    // A missing path or file counts as having no rules, not as an error, and then no refund is
    // held back by a rule.
    EXPECT_TRUE(readNonRefundableRules(QString()).empty());
    EXPECT_TRUE(readNonRefundableRules(QStringLiteral("/nonexistent/rules.plist")).empty());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("rules.plist"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Of the four entries only the first is kept. The second has no status, the third has a number
    // as its type, and the fourth is a string instead of a dictionary.
    file.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array>
<dict><key>type</key><string>Payment</string><key>status</key><string>any</string></dict>
<dict><key>type</key><string>Payment</string></dict>
<dict><key>type</key><integer>3</integer><key>status</key><string>any</string></dict>
<string>no rule</string>
</array></plist>)");
    // Closing flushes the text to disk before the reader opens the same path.
    file.close();
    const NonRefundableRules rules = readNonRefundableRules(path);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules.front().type, QStringLiteral("Payment"));
    EXPECT_EQ(rules.front().status, QStringLiteral("any"));
}

TEST(CommandValidation, MailAddressesAndLinks)
{
    // One incoming transaction without payer e-mail and one outgoing one: exactly one link.
    EXPECT_EQ(mailAddressesForSelection({incoming(QString()), outgoing()}), QStringList({QStringLiteral("shop@example.com")}));
    // The addresses come in the order of the selection, the payer's for incoming transactions and
    // the receiver's for outgoing ones.
    EXPECT_EQ(mailAddressesForSelection({incoming(), outgoing(), incoming(QStringLiteral("b@example.org"))}),
              QStringList({QStringLiteral("buyer@example.com"), QStringLiteral("shop@example.com"), QStringLiteral("b@example.org")}));
    // The payer's address is still filled in, but a direction that is neither incoming nor
    // outgoing supplies none.
    TransactionFacts neutral = incoming();
    neutral.direction = QStringLiteral("neutral");
    EXPECT_TRUE(mailAddressesForSelection({neutral}).isEmpty());

    // What a payer wrote stays the address: no query, no second recipient.
    const QString odd = QStringLiteral("a b@example.com?cc=evil@example.org&body=x#y");
    const QUrl url = mailtoUrl(odd);
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    // The characters "?" and "#" would normally begin a query and a fragment. They have to be
    // encoded as part of the path, so that decoding it gives back the whole text.
    EXPECT_EQ(url.path(QUrl::FullyDecoded), odd);
    EXPECT_FALSE(url.hasQuery());
    EXPECT_FALSE(url.hasFragment());
    EXPECT_EQ(mailtoUrl(QStringLiteral("buyer@example.com")).toString(), QStringLiteral("mailto:buyer@example.com"));
}

TEST(CommandValidation, SplitPosition)
{
    // The arguments are the proposed position and the total width. The result is held between 200
    // and the width less 500, so a width of 900 allows 200 to 400 and a width of 1200 allows 200
    // to 700.
    EXPECT_EQ(constrainSplitPosition(150, 900), 200);
    EXPECT_EQ(constrainSplitPosition(450, 900), 400);
    EXPECT_EQ(constrainSplitPosition(300, 900), 300);
    EXPECT_EQ(constrainSplitPosition(200, 1200), 200);
    EXPECT_EQ(constrainSplitPosition(900, 1200), 700);
}

TEST(CommandValidation, EveryCommandHasItsOwnSelectorName)
{
    std::set<std::string> names;
    for (Command c : allCommands()) {
        EXPECT_STRNE(selectorName(c), "");
        names.insert(selectorName(c));
    }
    // The set drops duplicates, so a full count proves that no two commands share a name.
    EXPECT_EQ(names.size(), kCommandCount);
    EXPECT_STREQ(selectorName(Command::ExportCSV), "exportCSVAction");
    EXPECT_STREQ(selectorName(Command::RefundTransaction), "refundTransaction");
}
