// loadedToMany() over a real store file: the members of a to-many set as toMany() gives them (same
// members, same order, deleted ones skipped) when the set and every member are in memory, and no
// answer, with nothing read from the file, when the set was not read yet or a member was released.
// A relationship that is no to-many relationship of the object's entity is a programming error.
// readsFromFile() counts what the context reads from its file, and nothing it has in memory.
#include "store/persistence/ManagedObjectContext.h"
#include "tests/support/platform/RecordedWarnings.h"
#include "tests/support/store/TestModel.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <algorithm>
#include <functional>

using namespace store;
using store::testing::relationship;
using store::testing::TestStore;

namespace {

using Objects = std::vector<std::shared_ptr<ManagedObject>>;

// The id goes into transactionID for a Transaction and uniqueID for an Account; for other entities
// it is ignored, and an empty one sets nothing. A failed insertion is recorded as a test failure
// and gives null, which the callers here do not check before they use the result.
std::shared_ptr<ManagedObject> insert(ManagedObjectContext& c, const char* entity, const QString& id = QString())
{
    auto o = c.insertNewObject(QString::fromLatin1(entity));
    EXPECT_TRUE(o) << entity;
    if (o && !id.isEmpty()) {
        if (QLatin1StringView(entity) == QLatin1StringView("Transaction"))
            o->setValue(u"transactionID", Value(id));
        else if (QLatin1StringView(entity) == QLatin1StringView("Account"))
            o->setValue(u"uniqueID", Value(id));
    }
    return o;
}

// An account with three transactions and three balances, saved (the context stays open).
std::shared_ptr<ManagedObject> savedAccount(ManagedObjectContext& c)
{
    // The two sets are filled from opposite ends: a transaction joins through its own to-one
    // account, a balance through addToMany() on the owner. Only the account is returned, so the
    // caller gets no pointer to a member and has to hold the members itself where a case needs
    // them in memory.
    auto account = insert(c, "Account", QStringLiteral("A"));
    for (int i = 0; i < 3; ++i) {
        insert(c, "Transaction", QStringLiteral("T%1").arg(i))->setToOne(u"account", account);
        auto amount = insert(c, "Amount");
        amount->setValue(u"amount", Value(double(i)));
        account->addToMany(u"balances", amount);
    }
    EXPECT_TRUE(c.save());
    return account;
}

// Gives null when the fetch fails or does not find exactly one account. The test of found comes
// first in both conditions, so a failed fetch is never asked for its size.
std::shared_ptr<ManagedObject> onlyAccount(ManagedObjectContext& c)
{
    auto found = c.fetch(FetchRequest(QStringLiteral("Account")));
    EXPECT_TRUE(found && found->size() == 1u);
    return found && found->size() == 1u ? found->front() : nullptr;
}

// The account saved, the file reopened and the account fetched again: none of its sets read yet.
std::shared_ptr<ManagedObject> reopenedAccount(TestStore& s)
{
    // The returned account is dropped at once, so nothing here holds an object of the context from
    // before reopen(). The context is taken from s again afterwards; a reference to it from before
    // the reopening must not be used.
    savedAccount(*s.context);
    s.reopen();
    return onlyAccount(*s.context);
}

// Members means that loadedToMany() returns true and gives the list toMany() gives, which may be
// empty. None means that it returns false and leaves the list empty. An empty list alone therefore
// does not tell the two apart.
enum class Answer { Members, None };

// loadedToMany(relationship) is asked of owner; keep is held while it is asked.
struct Probe {
    std::shared_ptr<ManagedObject> owner;
    // Points at a description looked up in the context's model, so a case that reopens the store
    // has to look it up after reopen().
    const RelationshipDescription* relationship = nullptr;
    Answer answer = Answer::None;
    // Strong references that decide which members stay in memory. A case that expects None
    // although its set was read leaves out here the members that are to be released.
    Objects keep = {};
    // When set, the test expects false, an empty list and one warning for each call, and does not
    // look at the expected answer above.
    bool programmingError = false;
};

// A null entry shows as -1 instead of crashing, and comparing the texts checks members and order
// together, with readable IDs when a comparison fails.
QStringList idsOf(const Objects& objects)
{
    QStringList ids;
    for (const auto& o : objects)
        ids << QString::number(o ? o->objectID() : -1);
    return ids;
}

} // namespace

TEST(StoreLoadedToMany, AnswersAsToManyOnlyWhenTheSetAndEveryMemberAreInMemory)
{
    struct Case {
        const char* name;
        // Prepares a fresh store and returns what to ask of it. Since it returns a value, it can
        // use EXPECT_ checks but not ASSERT_ ones, which need a function returning void; a null
        // owner is caught by the test body instead.
        std::function<Probe(TestStore&)> setUp;
    };
    // Looks the relationship up when called, not when the table is built. The elements of a braced
    // list are evaluated from left to right, so in Probe{reopenedAccount(s), transactions(s), ...}
    // the store is reopened before the lookup uses s.context.
    const auto transactions = [](TestStore& s) { return &relationship(*s.context, "Account", "transactions"); };
    const auto balances = [](TestStore& s) { return &relationship(*s.context, "Account", "balances"); };
    const std::vector<Case> cases = {
        {"a set kept with its inverse, not read yet after a reopen",
         [=](TestStore& s) { return Probe{reopenedAccount(s), transactions(s), Answer::None}; }},
        {"a set without inverse (link table), not read yet after a reopen",
         [=](TestStore& s) { return Probe{reopenedAccount(s), balances(s), Answer::None}; }},
        {"an empty set not read yet after a reopen",
         [=](TestStore& s) {
             // The account is saved without a transaction. After the reopening the context cannot
             // know that the set is empty, so the expected answer is None, not an empty list.
             insert(*s.context, "Account", QStringLiteral("A"));
             EXPECT_TRUE(s.context->save());
             s.reopen();
             return Probe{onlyAccount(*s.context), transactions(s), Answer::None};
         }},
        {"an inserted object's set never touched",
         [=](TestStore& s) { return Probe{insert(*s.context, "Account"), transactions(s), Answer::Members}; }},
        {"an inserted object's set with members added both ways",
         [=](TestStore& s) {
             auto& c = *s.context;
             auto account = insert(c, "Account");
             Objects keep;
             for (int i = 0; i < 4; ++i) {
                 auto t = insert(c, "Transaction", QStringLiteral("T%1").arg(i));
                 // Members 1 and 3 join through their to-one link, 0 and 2 through the owner's
                 // set. Both ways must end up in one set, whose order is checked against toMany().
                 if (i % 2)
                     t->setToOne(u"account", account);
                 else
                     account->addToMany(u"transactions", t);
                 keep.push_back(t);
             }
             return Probe{account, transactions(s), Answer::Members, keep};
         }},
        {"an inserted object's set without inverse, one member removed again",
         [=](TestStore& s) {
             auto& c = *s.context;
             auto account = insert(c, "Account");
             Objects keep;
             for (int i = 0; i < 3; ++i) {
                 keep.push_back(insert(c, "Amount"));
                 account->addToMany(u"balances", keep.back());
             }
             // The removed amount stays in keep, so it is still in memory: it has to be missing
             // from the answer because it left the set, not because it was released. Two members
             // remain.
             account->removeToMany(u"balances", keep[1]);
             return Probe{account, balances(s), Answer::Members, keep};
         }},
        {"a set of a saved object, members held since their insertion",
         [=](TestStore& s) {
             auto& c = *s.context;
             auto account = insert(c, "Account");
             Objects keep;
             for (int i = 0; i < 3; ++i) {
                 keep.push_back(insert(c, "Transaction", QStringLiteral("T%1").arg(i)));
                 keep.back()->setToOne(u"account", account);
             }
             EXPECT_TRUE(c.save());
             return Probe{account, transactions(s), Answer::Members, keep};
         }},
        {"a set read by toMany() after a reopen, its members held",
         [=](TestStore& s) {
             auto account = reopenedAccount(s);
             // The list returned by toMany() becomes keep, so the members it read stay in memory
             // from the reading until the question is asked.
             return Probe{account, transactions(s), Answer::Members, account->toMany(*transactions(s))};
         }},
        {"a set without inverse read by toMany() after a reopen, its members held",
         [=](TestStore& s) {
             auto account = reopenedAccount(s);
             return Probe{account, balances(s), Answer::Members, account->toMany(*balances(s))};
         }},
        {"an empty set read by toMany() after a reopen",
         [=](TestStore& s) {
             insert(*s.context, "Account", QStringLiteral("A"));
             EXPECT_TRUE(s.context->save());
             s.reopen();
             auto account = onlyAccount(*s.context);
             // Reading the set is what makes the difference to the unread empty set above: now it
             // is known to be empty, and the answer is true with no members.
             EXPECT_TRUE(account->toMany(*transactions(s)).empty());
             return Probe{account, transactions(s), Answer::Members};
         }},
        {"a set read ahead by prefetch(), what it read held",
         [=](TestStore& s) {
             auto account = reopenedAccount(s);
             // The transactions are held only through the list prefetch() returns. It has to go
             // into keep, or they could be released before the question is asked.
             auto read = s.context->prefetch({account}, {QStringLiteral("transactions")});
             EXPECT_TRUE(read);
             return Probe{account, transactions(s), Answer::Members, read ? read.value() : Objects{}};
         }},
        {"a set read by toMany() after a reopen, its members released",
         [=](TestStore& s) {
             auto account = reopenedAccount(s);
             EXPECT_EQ(account->toMany(*transactions(s)).size(), 3u); // dropped at once
             return Probe{account, transactions(s), Answer::None};
         }},
        {"a set without inverse read by toMany() after a reopen, its members released",
         [=](TestStore& s) {
             auto account = reopenedAccount(s);
             // The list is a temporary that dies at the end of this statement, taking the last
             // references to the balances with it. The set has been read by then, but its members
             // are no longer in memory.
             EXPECT_EQ(account->toMany(*balances(s)).size(), 3u);
             return Probe{account, balances(s), Answer::None};
         }},
        {"a set read after a reopen, only its last member released",
         [=](TestStore& s) {
             auto account = reopenedAccount(s);
             Objects members = account->toMany(*transactions(s));
             EXPECT_EQ(members.size(), 3u);
             // The first two members can still be found and only the third is missing. The answer
             // must nevertheless be false with an empty list, not the two that were found.
             members.pop_back();
             return Probe{account, transactions(s), Answer::None, members};
         }},
        {"a set read after a reopen, only its first member released",
         [=](TestStore& s) {
             auto account = reopenedAccount(s);
             Objects members = account->toMany(*balances(s));
             EXPECT_EQ(members.size(), 3u);
             // The opposite end of the set, and one kept in a link table: the gap comes first,
             // while the two members after it are still held.
             members.erase(members.begin());
             return Probe{account, balances(s), Answer::None, members};
         }},
        {"a set whose members were saved and released while the owner stayed",
         [=](TestStore& s) {
             auto& c = *s.context;
             auto account = insert(c, "Account");
             for (int i = 0; i < 2; ++i)
                 account->addToMany(u"balances", insert(c, "Amount"));
             EXPECT_TRUE(c.save()); // the inserted members are no longer held by anyone
             return Probe{account, balances(s), Answer::None};
         }},
        {"a member deleted, not saved (kept with its inverse)",
         [=](TestStore& s) {
             auto& c = *s.context;
             auto account = insert(c, "Account");
             Objects keep;
             for (int i = 0; i < 3; ++i) {
                 keep.push_back(insert(c, "Transaction", QStringLiteral("T%1").arg(i)));
                 keep.back()->setToOne(u"account", account);
             }
             EXPECT_TRUE(c.save());
             // The deletion is not saved and keep still holds the object, so all three are in
             // memory. The answer is true with the two others; a deleted member is skipped and
             // does not count as a missing one.
             EXPECT_TRUE(c.deleteObject(keep[1]));
             return Probe{account, transactions(s), Answer::Members, keep};
         }},
        {"a member deleted after a reopen, not saved (no inverse)",
         [=](TestStore& s) {
             auto account = reopenedAccount(s);
             Objects members = account->toMany(*balances(s));
             EXPECT_EQ(members.size(), 3u);
             EXPECT_TRUE(s.context->deleteObject(members[0]));
             EXPECT_TRUE(members[0]->isDeleted());
             return Probe{account, balances(s), Answer::Members, members};
         }},
        {"every member deleted (no inverse)",
         [=](TestStore& s) {
             auto account = reopenedAccount(s);
             Objects members = account->toMany(*balances(s));
             // With every member deleted but held, the answer is true with an empty list. Nothing
             // is missing from memory, so this must not turn into None.
             for (const auto& m : members)
                 EXPECT_TRUE(s.context->deleteObject(m));
             return Probe{account, balances(s), Answer::Members, members};
         }},
        {"an owner whose deletion was saved (detached: its sets read as empty)",
         [=](TestStore& s) {
             auto account = reopenedAccount(s);
             Objects members = account->toMany(*balances(s));
             EXPECT_TRUE(s.context->deleteObject(account));
             EXPECT_TRUE(s.context->save());
             // The saved deletion has cut the owner from its context. The question then has to be
             // answered by the object alone, as an empty set and without a warning, although its
             // former members are still held.
             EXPECT_EQ(account->context(), nullptr);
             return Probe{account, balances(s), Answer::Members, members};
         }},
        {"a to-one relationship of the owner's entity",
         [=](TestStore& s) {
             auto& c = *s.context;
             auto t = insert(c, "Transaction", QStringLiteral("T"));
             t->setToOne(u"account", insert(c, "Account"));
             // The relationship does belong to the owner's entity but leads to one object, so
             // asking for it as a set is the error. The account is held through keep, which rules
             // out a released object as the reason for the refusal.
             return Probe{t, &relationship(c, "Transaction", "account"), Answer::None, {t->toOne(u"account")}, true};
         }},
        {"a to-many relationship of another entity",
         [=](TestStore& s) {
             auto& c = *s.context;
             auto t = insert(c, "Transaction", QStringLiteral("T"));
             return Probe{t, transactions(s), Answer::None, {}, true};
         }},
        {"a to-many relationship of another entity, asked of a reopened object",
         [=](TestStore& s) {
             auto account = reopenedAccount(s);
             Objects members = account->toMany(*transactions(s));
             // The owner asked is a transaction, while balances belongs to Account. The refusal
             // must also work for an object read from the file, not only for an inserted one as in
             // the case before.
             return Probe{members.front(), balances(s), Answer::None, members, true};
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestStore s;
        // Declared after the store, so it is destroyed first: the objects it holds are let go
        // while their context still exists.
        const Probe probe = c.setUp(s);
        ASSERT_TRUE(probe.owner && probe.relationship);
        // Taken after the set-up, whose own fetches and readings must not count against
        // loadedToMany().
        const quint64 readsBefore = s.context->readsFromFile();
        Objects answer = {probe.owner}; // not empty: an answer of false must leave it empty
        bool answered = false;
        QStringList warnings;
        {
            // Records only during the two calls below. The messages are copied out before the
            // recorder goes, and the later calls of toMany() run outside it.
            testsupport::RecordedWarnings recorder;
            answered = probe.owner->loadedToMany(*probe.relationship, answer);
            // Asking reads nothing and changes nothing: a second answer is the same.
            Objects again = {probe.owner};
            EXPECT_EQ(probe.owner->loadedToMany(*probe.relationship, again), answered);
            EXPECT_EQ(idsOf(again), idsOf(answer));
            warnings = recorder.messages();
        }
        EXPECT_EQ(s.context->readsFromFile(), readsBefore) << "loadedToMany() read from the file";
        if (probe.programmingError) {
            EXPECT_FALSE(answered);
            EXPECT_TRUE(answer.empty());
            ASSERT_EQ(warnings.size(), 2); // once per call
            EXPECT_TRUE(warnings.front().contains(probe.relationship->name)) << warnings.front().toStdString();
            continue;
        }
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
        if (probe.answer == Answer::None) {
            EXPECT_FALSE(answered);
            EXPECT_TRUE(answer.empty()) << idsOf(answer).join(u' ').toStdString();
            // toMany() reads what is missing; then the set answers while its members are held.
            const Objects read = probe.owner->toMany(*probe.relationship);
            Objects now;
            EXPECT_TRUE(probe.owner->loadedToMany(*probe.relationship, now));
            EXPECT_EQ(idsOf(now), idsOf(read));
            continue;
        }
        ASSERT_TRUE(answered);
        // toMany() is called only now because it may read from the file: called earlier, it could
        // load the very members that loadedToMany() has to find in memory.
        const Objects expected = probe.owner->toMany(*probe.relationship);
        EXPECT_EQ(s.context->readsFromFile(), readsBefore) << "toMany() had to read what loadedToMany() answered";
        // Fatal, because the loop below uses the indexes of answer for expected as well, which
        // needs lists of equal length.
        ASSERT_EQ(idsOf(answer), idsOf(expected));
        for (size_t i = 0; i < answer.size(); ++i) {
            // Compares the pointers, not the IDs: the answer must hold the very object the context
            // has in memory, not a second one for the same record.
            EXPECT_EQ(answer[i], expected[i]) << "not the object in memory";
            EXPECT_FALSE(answer[i]->isDeleted());
        }
    }
}

TEST(StoreLoadedToMany, ReadsFromFileCountsWhatIsReadFromTheFileOnly)
{
    struct Step {
        const char* name;
        // held is passed from step to step within a script, so what one step reads stays in memory
        // for the next ones. That is why a repeated step is expected to read nothing.
        std::function<void(TestStore&, Objects& held)> run;
        bool reads;
    };
    // Each list of steps runs on a store with one saved account (three transactions with a payer
    // each, three balances), reopened.
    const auto fetchAll = [](const char* entity) {
        return [entity](TestStore& s, Objects& held) {
            auto found = s.context->fetch(FetchRequest(QString::fromLatin1(entity)));
            ASSERT_TRUE(found);
            // Appends without looking for duplicates, so fetching the account twice leaves it in
            // held twice. The helpers below cope with that: account() takes the first match and
            // payers keeps each payer once.
            held.insert(held.end(), found->begin(), found->end());
        };
    };
    const auto account = [](Objects& held) {
        for (const auto& o : held)
            if (o->entity().name() == u"Account")
                return o;
        return std::shared_ptr<ManagedObject>();
    };
    const auto members = [=](const char* name) {
        return [=](TestStore&, Objects& held) {
            auto a = account(held);
            ASSERT_TRUE(a);
            auto read = a->toMany(QString::fromLatin1(name));
            // Three fits both sets, since savedAccount() gives the account as many balances as
            // transactions.
            EXPECT_EQ(read.size(), 3u);
            held.insert(held.end(), read.begin(), read.end());
        };
    };
    const auto payers = [](TestStore&, Objects& held) {
        // Duplicates are dropped because held repeats objects. In the first script it has nine
        // transaction entries by now, three from each of three steps, and they lead to three
        // different payers.
        Objects read;
        for (const auto& o : held)
            if (o->entity().name() == u"Transaction")
                if (auto p = o->toOne(u"payer"); p && std::find(read.begin(), read.end(), p) == read.end())
                    read.push_back(p);
        EXPECT_EQ(read.size(), 3u);
        held.insert(held.end(), read.begin(), read.end());
    };
    const std::vector<std::vector<Step>> scripts = {
        {
            {"fetching the account", fetchAll("Account"), true},
            {"fetching it again while held", fetchAll("Account"), false},
            {"reading its transactions", members("transactions"), true},
            {"reading them again while held", members("transactions"), false},
            {"fetching the transactions while held", fetchAll("Transaction"), false},
            {"reading the payers", payers, true},
            {"reading the payers again", payers, false},
            {"reading the balances (a link table)", members("balances"), true},
            {"reading the balances again", members("balances"), false},
        },
        {
            {"fetching the transactions", fetchAll("Transaction"), true},
            {"fetching the account", fetchAll("Account"), true},
            // The set is read from the file although its members are in memory already.
            {"reading the account's transactions", members("transactions"), true},
            {"prefetching the set read already",
             [](TestStore& s, Objects& held) {
                 Objects accounts;
                 for (const auto& o : held)
                     if (o->entity().name() == u"Account")
                         accounts.push_back(o);
                 auto read = s.context->prefetch(accounts, {QStringLiteral("transactions")});
                 ASSERT_TRUE(read);
             },
             false},
        },
        {
            {"fetching the account", fetchAll("Account"), true},
            {"prefetching its balances",
             [=](TestStore& s, Objects& held) {
                 auto read = s.context->prefetch({account(held)}, {QStringLiteral("balances")});
                 ASSERT_TRUE(read);
                 // The members come back from prefetch() and are put into held; without that, the
                 // next step could find them released and would have to read again.
                 EXPECT_EQ(read->size(), 3u);
                 held.insert(held.end(), read->begin(), read->end());
             },
             true},
            {"reading the balances read ahead", members("balances"), false},
        },
        {
            {"inserting an account with transactions and a payer",
             [](TestStore& s, Objects& held) {
                 auto& c = *s.context;
                 auto a = insert(c, "Account", QStringLiteral("B"));
                 auto t = insert(c, "Transaction", QStringLiteral("N"));
                 t->setToOne(u"account", a);
                 t->setToOne(u"payer", insert(c, "Payer"));
                 a->addToMany(u"balances", insert(c, "Amount"));
                 // Later steps rely on this order: held[0] is the account and held[1] the
                 // transaction. The payer and the amount are not held here.
                 held = {a, t};
             },
             false},
            {"reading the inserted objects' links",
             [](TestStore&, Objects& held) {
                 EXPECT_EQ(held[0]->toMany(u"transactions").size(), 1u);
                 EXPECT_EQ(held[0]->toMany(u"balances").size(), 1u);
                 EXPECT_TRUE(held[1]->toOne(u"payer"));
                 EXPECT_EQ(held[1]->toOne(u"account"), held[0]);
             },
             false},
            {"saving them", [](TestStore& s, Objects&) { EXPECT_TRUE(s.context->save()); }, false},
            {"reading the saved objects' links again",
             [](TestStore&, Objects& held) {
                 // The balances are not asked for again: nothing in held keeps the amount, and a
                 // member nobody holds is released after a save, as a case of the first test
                 // shows.
                 EXPECT_EQ(held[0]->toMany(u"transactions").size(), 1u);
                 EXPECT_TRUE(held[1]->toOne(u"payer"));
             },
             false},
        },
    };

    for (const auto& script : scripts) {
        TestStore s;
        {
            // The block lets go of the account before the store is reopened. The payers are added
            // after savedAccount() has saved, so they need a save of their own.
            auto a = savedAccount(*s.context);
            for (const auto& t : a->toMany(u"transactions"))
                t->setToOne(u"payer", insert(*s.context, "Payer"));
            ASSERT_TRUE(s.context->save());
        }
        s.reopen();
        Objects held;
        for (const Step& step : script) {
            SCOPED_TRACE(step.name);
            const quint64 before = s.context->readsFromFile();
            step.run(s, held);
            // A reading step only has to raise the count, by whatever amount; a step served from
            // memory must leave it exactly as it was.
            if (step.reads)
                EXPECT_GT(s.context->readsFromFile(), before);
            else
                EXPECT_EQ(s.context->readsFromFile(), before);
        }
    }
}
