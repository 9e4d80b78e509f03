// heldToOne() over a real store file: the held target of a to-one link without a reference taken
// and without a read, null for an empty link or a deleted target, no answer where the source does
// not hold the target or has not read it yet, and a programming error for a relationship that is
// no to-one relationship of the object's entity. Whenever it answers, toOne() gives the same.
#include "store/persistence/ManagedObjectContext.h"
#include "store/persistence/UndoManager.h"
#include "tests/support/platform/RecordedWarnings.h"
#include "tests/support/store/TestModel.h"

#include <gtest/gtest.h>

#include <QtCore/QStringList>

#include <functional>

using namespace store;
using store::testing::relationship;
using store::testing::TestStore;

namespace {

// The text is used only when the entity is Transaction, where it becomes the transactionID. For
// other entities it is ignored, and the null default leaves the ID unset.
std::shared_ptr<ManagedObject> insert(ManagedObjectContext& c, const char* entity, const char* idOrName = nullptr)
{
    auto o = c.insertNewObject(QString::fromLatin1(entity));
    EXPECT_TRUE(o) << entity;
    if (idOrName && QLatin1StringView(entity) == QLatin1StringView("Transaction"))
        o->setValue(u"transactionID", Value(QString::fromLatin1(idOrName)));
    return o;
}

// Succeeds only when the store has exactly one Transaction. With zero, two or a failed fetch it
// records a failure and returns null, because the ASSERT macros cannot be used in a function that
// returns a value. A null source then stops the test at its own ASSERT.
std::shared_ptr<ManagedObject> onlyTransaction(ManagedObjectContext& c)
{
    auto found = c.fetch(FetchRequest(QStringLiteral("Transaction")));
    EXPECT_TRUE(found && found->size() == 1u);
    return found && found->size() == 1u ? found->front() : nullptr;
}

// The three outcomes of an optional pointer: Null is an optional that has a value and the value is
// nullptr, Target is one with a pointer to the object, None is an empty optional. Null says the
// link is known to lead nowhere, None says the source cannot tell.
enum class Answer { Null, Target, None };

// What a case sets up: heldToOne(relationship) is asked of source.
struct Probe {
    // The defaults let a simple case give only source, relationship and answer. A case that fills
    // keep has to spell out target and programmingError before it.
    Probe(std::shared_ptr<ManagedObject> source, const RelationshipDescription* relationship, Answer answer,
          std::shared_ptr<ManagedObject> target = nullptr, bool programmingError = false,
          std::vector<std::shared_ptr<ManagedObject>> keep = {})
        : source(std::move(source))
        , relationship(relationship)
        , answer(answer)
        , target(std::move(target))
        , programmingError(programmingError)
        , keep(std::move(keep))
    {
    }
    std::shared_ptr<ManagedObject> source;
    // Not owned: it points at the description that relationship() returned by reference, so the
    // context it was looked up in has to outlive the probe.
    const RelationshipDescription* relationship = nullptr;
    Answer answer = Answer::None;
    std::shared_ptr<ManagedObject> target; // for Answer::Target
    // When true, each heldToOne() call is expected to log one warning in addition to giving no
    // answer.
    bool programmingError = false;
    // Objects that only locals of setUp refer to lose that reference when it returns. Listing them
    // here keeps them alive until the checks are done.
    std::vector<std::shared_ptr<ManagedObject>> keep; // held for the check (read-ahead results)
};

} // namespace

TEST(StoreHeldToOne, AnswersOnlyWhatTheSourceHolds)
{
    struct Case {
        const char* name;
        // Takes the whole TestStore rather than a context, since several cases close and reopen it
        // halfway and then work on the new context.
        std::function<Probe(TestStore&)> setUp;
    };
    const std::vector<Case> cases = {
        {"an empty link is null",
         [](TestStore& s) {
             auto t = insert(*s.context, "Transaction", "T");
             return Probe{t, &relationship(*s.context, "Transaction", "payer"), Answer::Null};
         }},
        {"a link that holds its target (the cascading side of a one-to-one)",
         [](TestStore& s) {
             auto& c = *s.context;
             const auto& payer = relationship(c, "Transaction", "payer");
             // Guards the premise of the case: if the test model changed which side holds, this
             // fails here instead of as a puzzling wrong answer below.
             EXPECT_TRUE(payer.holdsTarget);
             auto t = insert(c, "Transaction", "T");
             auto p = insert(c, "Payer");
             t->setToOne(u"payer", p);
             return Probe{t, &payer, Answer::Target, p};
         }},
        {"a link without inverse",
         [](TestStore& s) {
             auto& c = *s.context;
             auto t = insert(c, "Transaction", "T");
             auto a = insert(c, "Amount");
             t->setToOne(u"grossAmount", a);
             return Probe{t, &relationship(c, "Transaction", "grossAmount"), Answer::Target, a};
         }},
        {"a to-one link whose inverse is to-many",
         [](TestStore& s) {
             auto& c = *s.context;
             auto t = insert(c, "Transaction", "T");
             auto account = insert(c, "Account");
             t->setToOne(u"account", account);
             return Probe{t, &relationship(c, "Transaction", "account"), Answer::Target, account};
         }},
        {"a held link set from the other side, replacing the previous target",
         [](TestStore& s) {
             auto& c = *s.context;
             auto t = insert(c, "Transaction", "T");
             auto first = insert(c, "Payer");
             auto second = insert(c, "Payer");
             t->setToOne(u"payer", first);
             // The link is moved from the payer's side, so the transaction's own link has to
             // follow: it goes from empty to first to second, and first loses its way back. The
             // answer must be second although setToOne() was last called on t with first.
             second->setToOne(u"transaction", t);
             EXPECT_EQ(first->toOne(u"transaction"), nullptr);
             return Probe{t, &relationship(c, "Transaction", "payer"), Answer::Target, second};
         }},
        {"the side of a one-to-one that does not hold, even after toOne()",
         [](TestStore& s) {
             auto& c = *s.context;
             const auto& back = relationship(c, "Payer", "transaction");
             EXPECT_FALSE(back.holdsTarget);
             auto t = insert(c, "Transaction", "T");
             auto p = insert(c, "Payer");
             t->setToOne(u"payer", p);
             // toOne() finds the transaction here, yet the expected answer stays None: having just
             // resolved the link does not make this side a holder.
             EXPECT_EQ(p->toOne(back), t);
             return Probe{p, &back, Answer::None};
         }},
        {"the side that does not hold after a reopen",
         [](TestStore& s) {
             {
                 // The block drops the context reference and the objects before reopen() replaces
                 // the context, so what follows is fetched from the file and not left over from
                 // the inserts.
                 auto& c = *s.context;
                 auto t = insert(c, "Transaction", "T");
                 auto p = insert(c, "Payer");
                 auto n = insert(c, "PayerName");
                 n->setValue(u"firstName", Value("Ada"));
                 p->setToOne(u"payerName", n);
                 t->setToOne(u"payer", p);
                 EXPECT_TRUE(c.save());
             }
             s.reopen();
             auto t = onlyTransaction(*s.context);
             auto p = t->toOne(u"payer");
             auto n = p->toOne(u"payerName");
             // The payer is kept alive on purpose. Its name then gives no answer because this side
             // does not hold the link, not because the target has gone away.
             return Probe{n, &relationship(*s.context, "PayerName", "payer"), Answer::None, nullptr, false, {p}};
         }},
        {"a target deleted, the link kept (no inverse)",
         [](TestStore& s) {
             auto& c = *s.context;
             auto t = insert(c, "Transaction", "T");
             auto a = insert(c, "Amount");
             t->setToOne(u"grossAmount", a);
             EXPECT_TRUE(c.save());
             EXPECT_TRUE(c.deleteObject(a));
             EXPECT_TRUE(a->isDeleted());
             // The source still refers to the amount, so this Null comes from the target being
             // deleted, not from an empty link.
             return Probe{t, &relationship(c, "Transaction", "grossAmount"), Answer::Null};
         }},
        {"a target deleted and saved, the link kept (no inverse)",
         [](TestStore& s) {
             auto& c = *s.context;
             auto t = insert(c, "Transaction", "T");
             auto a = insert(c, "Amount");
             t->setToOne(u"grossAmount", a);
             EXPECT_TRUE(c.save());
             EXPECT_TRUE(c.deleteObject(a));
             // The second save writes the deletion to the file. The answer has to be the same as
             // in the case before, where the deletion was still pending.
             EXPECT_TRUE(c.save());
             return Probe{t, &relationship(c, "Transaction", "grossAmount"), Answer::Null};
         }},
        {"a target deleted, the link nullified through its inverse",
         [](TestStore& s) {
             auto& c = *s.context;
             auto t = insert(c, "Transaction", "T");
             auto p = insert(c, "Payer");
             t->setToOne(u"payer", p);
             EXPECT_TRUE(c.deleteObject(p));
             // Nothing was saved here. Deleting the payer clears the transaction's link through
             // the inverse, so the Null is that of an empty link.
             return Probe{t, &relationship(c, "Transaction", "payer"), Answer::Null};
         }},
        {"a held link not read yet after a reopen",
         [](TestStore& s) {
             {
                 auto& c = *s.context;
                 auto t = insert(c, "Transaction", "T");
                 t->setToOne(u"payer", insert(c, "Payer"));
                 EXPECT_TRUE(c.save());
             }
             s.reopen();
             // The fetched transaction has a payer that nobody has read, so the answer must be
             // None. Null would wrongly claim that there is no payer.
             return Probe{onlyTransaction(*s.context), &relationship(*s.context, "Transaction", "payer"), Answer::None};
         }},
        {"an empty link after a reopen is null without a read",
         [](TestStore& s) {
             insert(*s.context, "Transaction", "T");
             EXPECT_TRUE(s.context->save());
             s.reopen();
             return Probe{onlyTransaction(*s.context), &relationship(*s.context, "Transaction", "payer"), Answer::Null};
         }},
        {"a held link after a reopen, once toOne() read it",
         [](TestStore& s) {
             {
                 auto& c = *s.context;
                 auto t = insert(c, "Transaction", "T");
                 auto a = insert(c, "Amount");
                 a->setValue(u"amount", Value(2.5));
                 t->setToOne(u"grossAmount", a);
                 EXPECT_TRUE(c.save());
             }
             s.reopen();
             auto t = onlyTransaction(*s.context);
             const auto& gross = relationship(*s.context, "Transaction", "grossAmount");
             auto a = t->toOne(gross);
             EXPECT_TRUE(a);
             return Probe{t, &gross, Answer::Target, a};
         }},
        {"a held link after a reopen, read ahead by prefetch()",
         [](TestStore& s) {
             {
                 auto& c = *s.context;
                 auto t = insert(c, "Transaction", "T");
                 auto p = insert(c, "Payer");
                 p->setToOne(u"payerName", insert(c, "PayerName"));
                 t->setToOne(u"payer", p);
                 EXPECT_TRUE(c.save());
             }
             s.reopen();
             auto t = onlyTransaction(*s.context);
             // The key path has two hops, so one call reads both the payer and its name. The
             // returned objects go into keep and stay referenced during the checks.
             auto read = s.context->prefetch({t}, {QStringLiteral("payer.payerName")});
             EXPECT_TRUE(read);
             auto p = t->toOne(u"payer");
             EXPECT_TRUE(p);
             // The second hop: held by the payer, which the transaction holds.
             return Probe{p, &relationship(*s.context, "Payer", "payerName"), Answer::Target,
                          p->toOne(u"payerName"), false, read ? read.value() : std::vector<std::shared_ptr<ManagedObject>>{}};
         }},
        {"a link changed back by undo, not read since",
         [](TestStore& s) {
             auto& c = *s.context;
             auto t = insert(c, "Transaction", "T");
             auto first = insert(c, "Amount");
             auto second = insert(c, "Amount");
             t->setToOne(u"grossAmount", first);
             EXPECT_TRUE(c.save());
             {
                 // The edit ends with this block, before undo() is called, so that the change from
                 // first to second is a finished step to take back.
                 UndoableEdit edit(c, QStringLiteral("Change"));
                 t->setToOne(u"grossAmount", second);
             }
             EXPECT_TRUE(c.undoManager().undo());
             // The undo leads back to first, which keep holds alive, and still the link counts as
             // unread. Only the toOne() in the checks below makes it answer again.
             return Probe{t, &relationship(c, "Transaction", "grossAmount"), Answer::None, nullptr, false, {first}};
         }},
        {"a relationship of another entity",
         [](TestStore& s) {
             auto& c = *s.context;
             auto t = insert(c, "Transaction", "T");
             auto p = insert(c, "Payer");
             t->setToOne(u"payer", p);
             // The source is a Transaction but the relationship belongs to Payer. That the
             // transaction has a payer with such a link does not make the question valid.
             return Probe{t, &relationship(c, "Payer", "payerName"), Answer::None, nullptr, true};
         }},
        {"a to-many relationship",
         [](TestStore& s) {
             auto& c = *s.context;
             auto account = insert(c, "Account");
             insert(c, "Transaction", "T")->setToOne(u"account", account);
             return Probe{account, &relationship(c, "Account", "transactions"), Answer::None, nullptr, true};
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestStore s;
        // Declared after the store, so the probe's references are released before the store is
        // destroyed.
        const Probe probe = c.setUp(s);
        ASSERT_TRUE(probe.source && probe.relationship);
        // Counted after setUp has returned, when its local references are gone. If the count is 2
        // here, it must still be 2 after both calls to heldToOne().
        const long targetUses = probe.target ? probe.target.use_count() : 0;
        std::optional<ManagedObject*> answer;
        QStringList warnings;
        {
            // The recorder covers just the two heldToOne() calls, so warnings from setting up the
            // case or from the later toOne() do not count. The messages are copied out before it
            // ends.
            testsupport::RecordedWarnings recorder;
            answer = probe.source->heldToOne(*probe.relationship);
            // Asking never reads: a second answer is the same.
            EXPECT_EQ(probe.source->heldToOne(*probe.relationship), answer);
            warnings = recorder.messages();
        }
        switch (probe.answer) {
        case Answer::Null:
            // Stops before the next line would dereference an empty optional.
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(*answer, nullptr);
            break;
        case Answer::Target:
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(*answer, probe.target.get());
            EXPECT_EQ(probe.target.use_count(), targetUses) << "no reference taken";
            break;
        case Answer::None:
            EXPECT_FALSE(answer.has_value());
            break;
        }
        if (probe.programmingError) {
            // One warning for each of the two calls above. The ASSERT also makes front() valid on
            // the next line.
            ASSERT_EQ(warnings.size(), 2);
            EXPECT_TRUE(warnings.front().contains(probe.relationship->name)) << warnings.front().toStdString();
            // The checks below call toOne() with the same relationship, which does not fit the
            // source in these cases.
            continue;
        }
        EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
        // An answer is what toOne() gives; after toOne() a held link answers with the target.
        const auto read = probe.source->toOne(*probe.relationship);
        // None makes no claim about the target, so there is nothing to compare: for an unread
        // payer toOne() may well return an object.
        if (answer) {
            EXPECT_EQ(*answer, read.get());
        }
        // Asked again while read still references the target. A holding link that gave None
        // before, such as the unread payer after a reopen, must now answer; for a deleted target
        // both sides are null.
        const auto after = probe.source->heldToOne(*probe.relationship);
        if (probe.relationship->holdsTarget) {
            ASSERT_TRUE(after.has_value());
            EXPECT_EQ(*after, read.get());
        } else {
            // Reading changes nothing for the side that does not hold, as with Payer's
            // transaction: it gave None before toOne() and gives None after it.
            EXPECT_FALSE(after.has_value());
        }
    }
}
