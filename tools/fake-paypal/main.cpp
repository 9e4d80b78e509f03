// fake-paypal: serves PayPal's classic SOAP operations over https on 127.0.0.1 from a generated
// history, so that the program can be tried without a PayPal account. It writes a run folder with
// the test CA, an endpoint list enciphered for a key of its own and (with --program) the program
// placed beside those resources; it prints the command that starts the program against it.
// Commands on standard input switch failures on and off while it runs (see "help").

#include "tools/fake-paypal/service/FakePayPalHistory.h"
#include "tools/fake-paypal/service/FakePayPalRunFolder.h"
#include "tools/fake-paypal/service/FakePayPalService.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimeZone>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <unistd.h>
#include <string>
#include <thread>

using namespace fakepaypal;

namespace {

// Flushed after each line, since stdout is held back in blocks when it goes to a pipe or file, and
// a script waiting for the start command would not see it.
void say(const QString& text)
{
    std::fprintf(stdout, "%s\n", qPrintable(text));
    std::fflush(stdout);
}

// The failure names of the command line and of the commands.
std::optional<FakeFault> faultNamed(const QString& name)
{
    // Names must match exactly, case included. SlowTrickle is not among them because it needs a
    // delay, which the trickle command supplies.
    static const QList<QPair<QString, FakeFault>> kNames = {
        {QStringLiteral("timeout"), FakeFault::Stall},
        {QStringLiteral("http500"), FakeFault::Http500},
        {QStringLiteral("soap-fault"), FakeFault::SoapFault500},
        {QStringLiteral("invalid-credentials"), FakeFault::InvalidCredentials},
        {QStringLiteral("malformed"), FakeFault::NonXml},
        {QStringLiteral("reset"), FakeFault::ResetMidAnswer},
        {QStringLiteral("oversized"), FakeFault::Oversized}};
    for (const auto& [text, fault] : kNames) {
        if (text == name)
            return fault;
    }
    // Both callers turn this into a message of their own: the command goes on without a change,
    // the command line option ends the program.
    return std::nullopt;
}

// Printed for every line that no command accepts, so "help" itself needs no branch. The failure
// names repeat those in faultNamed() and have to be kept in step with them.
const char* const kHelp =
    "commands:\n"
    "  fail timeout|http500|soap-fault|invalid-credentials|malformed|reset|oversized [OPERATION]\n"
    "                      every call (of that operation) fails so until 'recover'\n"
    "                      (oversized: the answer padded to 32 MB, more than the program reads)\n"
    "  recover             answer normally again\n"
    "  latency MS          wait so long before every answer (0: none)\n"
    "  trickle MS [OPERATION]\n"
    "                      every answer (of that operation) comes 32 bytes every MS until 'recover'\n"
    "  new ACCOUNT COUNT   about COUNT new transactions for account ACCOUNT (1-based), dated now\n"
    "  crowd ACCOUNT COUNT [CLASS]\n"
    "                      about COUNT new transactions for account ACCOUNT, all in the current second\n"
    "                      (more than a search page holds); with CLASS (e.g. MassPay) only a search\n"
    "                      for that TransactionClass finds them besides All\n"
    "  calls               the calls so far, refunds and mass payments\n"
    "  quit";

void printCalls(const FakePayPalService& service)
{
    // One arg() call with all three texts replaces them in a single pass, so a "%2" inside a
    // received operation name stays as it is. A call with bad credentials reads "call GetBalance
    // (refused)".
    for (const FakeCall& call : service.calls())
        say(QStringLiteral("call %1%2%3").arg(call.operation.isEmpty() ? QStringLiteral("?") : call.operation,
                                              call.authenticated ? QString() : QStringLiteral(" (refused)"),
                                              call.fault.isEmpty() ? QString() : QStringLiteral(" fault ") + call.fault));
    // A refused refund has no transaction ID of its own, and that emptiness is the only mark of
    // it; mass payments below follow the same rule.
    for (const FakeRefundRecord& refund : service.refunds())
        say(QStringLiteral("refund of %1 (%2 %3 %4) -> %5")
                .arg(refund.transactionID, refund.refundType, refund.amountText, refund.currencyID,
                     refund.refundTransactionID.isEmpty() ? QStringLiteral("refused") : refund.refundTransactionID));
    for (const FakeMassPayRecord& payment : service.massPayments()) {
        QStringList receivers;
        for (const FakeMassPayItemRecord& item : payment.items)
            receivers << QStringLiteral("%1 %2 %3").arg(item.receiverEmail, item.amountText, item.currencyID);
        say(QStringLiteral("mass payment %1: %2").arg(payment.transactionID.isEmpty() ? QStringLiteral("refused") : payment.transactionID,
                                                       receivers.join(QStringLiteral(", "))));
    }
}

// Carries out one line of input on the command thread. A command is taken only if its number of
// words fits as well; "latency" alone falls through to the help text. The counter additions
// belongs to the caller, because it has to last from one line to the next.
void runCommand(const QString& line, FakePayPalService& service, const QList<FakePayPalAccount>& accounts, int& additions)
{
    // Runs of blanks count as one, so "fail   timeout" still gives two words, and a blank line
    // does nothing.
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return;
    const QString& command = words.first();
    if (command == u"fail" && words.size() >= 2) {
        const std::optional<FakeFault> fault = faultNamed(words[1]);
        if (!fault)
            return say(QStringLiteral("unknown failure %1").arg(words[1]));
        // value(2) gives an empty text when no operation was named, and an empty operation means
        // all of them. "fail http500 GetBalance" thus breaks GetBalance alone.
        service.setStandingFault(FakeScriptedFault{*fault, words.value(2), 0});
        return say(QStringLiteral("failing: %1").arg(words.mid(1).join(u' ')));
    }
    if (command == u"recover") {
        // Ends a trickle as well as a failure, since both are set as the standing fault. The
        // latency is a separate setting, which "latency 0" takes away.
        service.setStandingFault(std::nullopt);
        return say(QStringLiteral("answering normally"));
    }
    if (command == u"trickle" && words.size() >= 2) {
        const int delayMs = words[1].toInt();
        // toInt() gives 0 for text that is no number, so "trickle abc" is turned down here
        // together with 0 and negative values.
        if (delayMs <= 0)
            return say(QStringLiteral("trickle needs milliseconds above 0"));
        service.setStandingFault(FakeScriptedFault{FakeFault::SlowTrickle, words.value(2), delayMs});
        return say(QStringLiteral("trickling: 32 bytes every %1 ms%2")
                       .arg(delayMs)
                       .arg(words.size() > 2 ? QStringLiteral(" for ") + words[2] : QString()));
    }
    if (command == u"latency" && words.size() == 2) {
        service.setLatency(std::chrono::milliseconds(words[1].toInt()));
        return say(QStringLiteral("latency %1 ms").arg(words[1].toInt()));
    }
    if (command == u"new" && words.size() == 3) {
        // Accounts are counted from 1 for the user and from 0 in the list. Text that is no number
        // becomes 0 - 1 = -1 and fails the range check below.
        const int index = words[1].toInt() - 1;
        if (index < 0 || index >= accounts.size())
            return say(QStringLiteral("no account %1").arg(words[1]));
        // Milliseconds times 1000 gives microseconds, the unit of FakeTransaction::timestamp.
        const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000;
        int added = 0;
        // The accounts list is const and only supplies the user name; the change is made to the
        // account that the service hands to the callback.
        service.updateAccount(accounts[index].username, [&](FakePayPalAccount& account) {
            const qsizetype before = account.transactions.size();
            // The counter goes into the seed, 0x5eed0001 for the first addition and 0x5eed0002 for
            // the next, so that repeating a command does not repeat its seed. The 60,000,000
            // microseconds spread the new transactions over the last minute.
            appendFakeTransactions(account, 0x5eed0000u + quint32(++additions), words[2].toInt(), now - 60000000, now);
            // Counted from the list itself, because the generator may add a few more or fewer than
            // were asked for.
            added = int(account.transactions.size() - before);
        });
        return say(QStringLiteral("%1 new transactions for %2").arg(added).arg(accounts[index].username));
    }
    if (command == u"crowd" && (words.size() == 3 || words.size() == 4)) {
        const int index = words[1].toInt() - 1;
        if (index < 0 || index >= accounts.size())
            return say(QStringLiteral("no account %1").arg(words[1]));
        // Built from whole seconds, so the value lies exactly on a second; timestamps are sent in
        // whole seconds, and the crowd is meant to share one.
        const qint64 second = QDateTime::currentSecsSinceEpoch() * 1000000;
        int added = 0;
        service.updateAccount(accounts[index].username, [&](FakePayPalAccount& account) {
            // Draws on the same counter as "new", so the two commands do not use the same seed
            // either. Without a CLASS the last argument is empty.
            added = appendFakeTransactionsInOneSecond(account, 0x5eed0000u + quint32(++additions), words[2].toInt(),
                                                      second, words.value(3));
        });
        // The first arg() fills %1 with the number, and the second fills %2 and %3 together.
        // Dividing by 1,000,000 turns the microseconds back into seconds.
        return say(QStringLiteral("%1 new transactions for %2 at %3")
                       .arg(added)
                       .arg(accounts[index].username, QDateTime::fromSecsSinceEpoch(second / 1000000, QTimeZone::utc())
                                                          .toString(Qt::ISODate)));
    }
    if (command == u"calls")
        return printCalls(service);
    if (command == u"quit") {
        // Sent to the whole process, where the signal is blocked and waits for sigwait() in
        // main(). Quitting this way therefore takes the same path as Ctrl-C.
        kill(getpid(), SIGTERM);
        return;
    }
    say(QString::fromLatin1(kHelp));
}

} // namespace

// Sets up in a fixed order: block the signals, generate the history, start the service, write the
// run folder, print how to use it, then wait for a signal. It returns 2 for an unknown failure
// name, 1 if the service, the program or the run folder fails, and 0 after a normal stop.
int main(int argc, char** argv)
{
    // The signals end the program from the main thread, whatever thread they are sent to.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Has to come before any thread is started, because new threads inherit this mask. A thread
    // without it could receive the signal and end the process before the service is stopped.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A fake PayPal classic SOAP API over https on 127.0.0.1, serving a generated history."));
    parser.addHelpOption();
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("The run folder (default ./fake-paypal-run)."),
                                          QStringLiteral("folder"), QStringLiteral("fake-paypal-run"));
    const QCommandLineOption programOption(QStringLiteral("program"),
                                           QStringLiteral("The built quorvel to place in the run folder (default: the "
                                                          "one of this build)."),
                                           QStringLiteral("path"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("The history's seed (default 1)."),
                                        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption accountsOption(QStringLiteral("accounts"), QStringLiteral("How many accounts (default 1)."),
                                            QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption transactionsOption(QStringLiteral("transactions"),
                                                QStringLiteral("Transactions per account (default 250)."),
                                                QStringLiteral("n"), QStringLiteral("250"));
    const QCommandLineOption daysOption(QStringLiteral("days"), QStringLiteral("Days the history spans (default 365)."),
                                        QStringLiteral("n"), QStringLiteral("365"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("The port (default: a free one)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption latencyOption(QStringLiteral("latency"), QStringLiteral("Milliseconds before every answer."),
                                           QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption failOption(QStringLiteral("fail"),
                                        QStringLiteral("Fail every call from the start: timeout, http500, soap-fault, "
                                                       "invalid-credentials, malformed, reset or oversized."),
                                        QStringLiteral("kind"));
    parser.addOptions({folderOption, programOption, seedOption, accountsOption, transactionsOption, daysOption,
                       portOption, latencyOption, failOption});
    parser.process(application);

    FakeHistoryOptions history;
    history.seed = parser.value(seedOption).toUInt();
    // Raises values that are too small or no number: "--accounts 0" still gives one account and
    // "--days -5" one day. An account without transactions is allowed, so that limit is 0.
    history.accounts = std::max(1, parser.value(accountsOption).toInt());
    history.transactionsPerAccount = std::max(0, parser.value(transactionsOption).toInt());
    history.days = std::max(1, parser.value(daysOption).toInt());
    const QList<FakePayPalAccount> accounts = generateFakeHistory(history);

    FakePayPalService service(FakePayPalService::Transport::Https);
    // All accounts are in place before start(), so the first call already finds them.
    for (const FakePayPalAccount& account : accounts)
        service.addAccount(account);
    service.setLatency(std::chrono::milliseconds(parser.value(latencyOption).toInt()));
    if (parser.isSet(failOption)) {
        // Checked before the service listens, so a mistyped name ends the program with nothing
        // started.
        const std::optional<FakeFault> fault = faultNamed(parser.value(failOption));
        if (!fault) {
            std::fprintf(stderr, "fake-paypal: unknown failure %s\n", qPrintable(parser.value(failOption)));
            return 2;
        }
        // The empty operation makes the failure apply to every call, until "recover" is typed.
        service.setStandingFault(FakeScriptedFault{*fault, QString(), 0});
    }
    // Comes before the run folder is written, because with port 0 the real port, and so apiURL(),
    // is settled only by listening.
    if (!service.start(parser.value(portOption).toInt())) {
        std::fprintf(stderr, "fake-paypal: cannot listen on 127.0.0.1\n");
        return 1;
    }

    FakePayPalRunFolder run{QDir(parser.value(folderOption)).absolutePath()};
    QString program = parser.value(programOption);
    // Relative to the folder of this tool and not to the working directory: a tool in /build/tools
    // looks for /build/tools/../quorvel.
    if (program.isEmpty())
        program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../quorvel"));
    // Also false for a path that does not exist, so this one check covers both cases.
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "fake-paypal: no program at %s (build the quorvel target or name it with --program)\n",
                     qPrintable(program));
        return 1;
    }
    // Resolves symbolic links and "..", so that the resources folder is looked for beside the real
    // program. It would give an empty text for a missing file, which the check above rules out.
    program = QFileInfo(program).canonicalFilePath();
    const QString resources = QFileInfo(program).absolutePath() + QStringLiteral("/resources");
    // An empty text means success; anything else is the message to print.
    const QString error = run.write(service.apiURL(), service.trustedCertificatePem(), resources, program);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "fake-paypal: %s\n", qPrintable(error));
        return 1;
    }

    say(QStringLiteral("fake PayPal at %1 (seed %2)").arg(service.apiURL()).arg(history.seed));
    for (int i = 0; i < accounts.size(); ++i) {
        const FakePayPalAccount& a = accounts[i];
        // The numbers and texts fill the lowest place left at each step: %1 first, then %2 to %5
        // together, then %6.
        say(QStringLiteral("account %1: e-mail %2  API user name %3  password %4  signature %5  (%6 transactions)")
                .arg(i + 1)
                .arg(fakeHistoryAccountEmail(a), a.username, a.password, a.signature)
                .arg(a.transactions.size()));
    }
    // The two settings stand before the program as environment variables, in the form a shell
    // takes on one line.
    say(QStringLiteral("run the program with:\n  %1=%2 %3=%4 %5")
            .arg(QStringLiteral("QUORVEL_ENDPOINT_KEY_FILE"), run.keyFile(), QStringLiteral("QUORVEL_PAYPAL_CA_FILE"),
                 run.caFile(), run.program()));
    say(QStringLiteral("type 'help' for commands; Ctrl-C ends"));

    int additions = 0;
    // Reading blocks, and so does the main thread's wait, hence a thread of its own. At the end of
    // input only this loop ends; the service keeps answering until a signal comes, which lets it
    // run with no terminal attached.
    std::thread commands([&] {
        std::string line;
        while (std::getline(std::cin, line))
            runCommand(QString::fromStdString(line), service, accounts, additions);
    });
    // Not joined, because the thread may be sitting in getline() when a signal arrives, and
    // joining would then wait for another line of input.
    commands.detach();

    int signal = 0;
    // Takes the blocked signal as an ordinary return value instead of in a handler, where hardly
    // any function may be called. That is why stop() can simply follow.
    sigwait(&stopSignals, &signal);
    service.stop();
    return 0;
}
