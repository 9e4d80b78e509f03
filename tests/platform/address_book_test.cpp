// The vCard folder behind the address-book command: the cards it writes and the group it keeps.
#include "platform/AddressBook.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

using platform::AddressBook;
using platform::VCardPerson;

namespace {

// A file that cannot be opened reads as empty, so a check for its content fails instead of
// stopping the test.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList cards(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name);
}

// The card's lines with folding undone.
QList<QByteArray> lines(const QByteArray& card)
{
    QByteArray unfolded = card;
    // Has to run before the split, since a fold is a line break followed by a space and would
    // otherwise leave two separate lines.
    unfolded.replace("\r\n ", "");
    QList<QByteArray> out = unfolded.split('\n');
    for (auto& l : out)
        if (l.endsWith('\r'))
            l.chop(1);
    // Drops the empty piece that split leaves after the final line break; without this, last()
    // would not be END:VCARD.
    out.removeAll(QByteArray());
    return out;
}

} // namespace

TEST(AddressBook, EscapesValuesAndDropsControls)
{
    struct Case {
        QString in;
        QString out;
    };
    // A line break becomes the two characters \n whichever way it was written, and CR LF counts as
    // one break, not two. The third input has an embedded NUL, so its length of 13 is given
    // explicitly; otherwise the string would end after "nul".
    const Case cases[] = {
        {QStringLiteral("Plain"), QStringLiteral("Plain")},
        {QStringLiteral("a,b;c\\d"), QStringLiteral("a\\,b\\;c\\\\d")},
        {QStringLiteral("one\ntwo\r\nthree\rfour"), QStringLiteral("one\\ntwo\\nthree\\nfour")},
        {QString::fromUtf8("nul\0tab\tbell\a", 13), QStringLiteral("nultabbell")},
        {QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd \u00e9"), QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd \u00e9")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddressBook::escapeText(c.in), c.out) << c.in.toStdString();
}

TEST(AddressBook, FoldsLongLinesWithoutSplittingCharacters)
{
    // 5 + 200 = 205 octets. One line of 75 and a continuation of 75 with its leading space hold
    // only 149 of them, so at least three parts are needed and the cuts fall among two-octet
    // characters.
    const QByteArray line = "NOTE:" + QString(100, QChar(0x00e9)).toUtf8(); // 2 octets each
    const QByteArray folded = AddressBook::foldLine(line);
    // The last piece after the closing line break is empty and passes both checks.
    for (const QByteArray& part : folded.split('\n')) {
        QByteArray p = part;
        if (p.endsWith('\r'))
            p.chop(1);
        EXPECT_LE(p.size(), 75);
        // Every part is valid UTF-8 on its own.
        EXPECT_EQ(QString::fromUtf8(p).toUtf8(), p);
    }
    EXPECT_TRUE(folded.endsWith("\r\n"));
    QByteArray unfolded = folded;
    unfolded.replace("\r\n ", "");
    // Taking out each line break with its one following space must give back the exact input,
    // which shows that folding adds and loses nothing else.
    EXPECT_EQ(unfolded, line + "\r\n");
    EXPECT_EQ(AddressBook::foldLine("FN:Short"), QByteArray("FN:Short\r\n"));
}

TEST(AddressBook, PersonCard)
{
    VCardPerson p;
    p.uid = QStringLiteral("urn:uuid:1111");
    p.firstName = QStringLiteral("Dmitri");
    p.lastName = QStringLiteral("Northcott");
    p.title = QStringLiteral("Dr.");
    p.organization = QStringLiteral("Northcott, Ltd.");
    p.workEmails << QStringLiteral("dmitri@example.com");
    p.note = QStringLiteral("exported by Quorvel\n\n");
    // The street holds a line break, which must come out escaped inside one component and not end
    // the ADR line.
    p.workAddress = platform::VCardAddress{QStringLiteral("101 Maple Avenue\nSuite 4"), QStringLiteral("Riverton"),
                                           QStringLiteral("WY"), QStringLiteral("82501"), QStringLiteral("United States"),
                                           QStringLiteral("us")};
    p.mainPhones << QStringLiteral("+1 555 0100");
    const QList<QByteArray> l = lines(AddressBook::vCardForPerson(p, {QStringLiteral("Quorvel Exported")}));
    // Guards the access to l[1] below. Apart from the first two lines and the last, the checks use
    // contains, so the order of the properties in between is left open.
    ASSERT_GE(l.size(), 4);
    EXPECT_EQ(l.first(), "BEGIN:VCARD");
    EXPECT_EQ(l[1], "VERSION:4.0");
    EXPECT_EQ(l.last(), "END:VCARD");
    EXPECT_TRUE(l.contains("UID:urn:uuid:1111"));
    EXPECT_TRUE(l.contains("FN:Dmitri Northcott"));
    // The order is family name, given name, middle names, prefix, suffix. The title goes into the
    // prefix slot, and unset parts stay as empty places so that the later ones keep their
    // position.
    EXPECT_TRUE(l.contains("N:Northcott;Dmitri;;Dr.;"));
    EXPECT_TRUE(l.contains("ORG:Northcott\\, Ltd."));
    EXPECT_TRUE(l.contains("EMAIL;TYPE=work:dmitri@example.com"));
    // The two empty components at the front are the post office box and the extended address,
    // which vCard keeps in the format. The country code travels as a parameter beside the
    // written-out country name.
    EXPECT_TRUE(l.contains("ADR;TYPE=work;CC=us:;;101 Maple Avenue\\nSuite 4;Riverton;WY;82501;United States"));
    EXPECT_TRUE(l.contains("TEL;TYPE=voice:+1 555 0100"));
    EXPECT_TRUE(l.contains("NOTE:exported by Quorvel\\n\\n"));
    EXPECT_TRUE(l.contains("CATEGORIES:Quorvel Exported"));

    // A person known by the organisation or the address only is still named.
    VCardPerson business;
    // vCard requires an FN line, so with no personal name the organisation takes its place, and
    // after that the e-mail address.
    business.organization = QStringLiteral("Acme");
    EXPECT_TRUE(lines(AddressBook::vCardForPerson(business, {})).contains("FN:Acme"));
    VCardPerson mailOnly;
    mailOnly.workEmails << QStringLiteral("x@example.com");
    EXPECT_TRUE(lines(AddressBook::vCardForPerson(mailOnly, {})).contains("FN:x@example.com"));
    // A country code that is no code is left out rather than written into a parameter.
    VCardPerson odd;
    // The address is optional and has to be given a value before its country code can be set. The
    // colon and semicolon in that code would end the parameter early and corrupt the line.
    odd.workAddress = platform::VCardAddress{};
    odd.workAddress->countryCode = QStringLiteral("u:s;x");
    const QByteArray card = AddressBook::vCardForPerson(odd, {});
    EXPECT_FALSE(card.contains("CC="));
}

TEST(AddressBook, GroupIsMadeOnceAndKeepsOtherProgramsLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("AddressBook"));
    {
        // Each block has its own AddressBook, so the second one can learn of the group only from
        // the files the first one saved.
        AddressBook book(folder);
        // The folder does not exist yet, and asking for a group in it gives an empty result and no
        // error.
        EXPECT_FALSE(book.groupNamed(QStringLiteral("Quorvel Exported")));
        const QString group = book.addGroup(QStringLiteral("Quorvel Exported"));
        VCardPerson p;
        p.firstName = QStringLiteral("Ann");
        // The person has no uid, so addPerson makes one and returns it. The same string is what
        // the group's MEMBER line carries.
        const QString ann = book.addPerson(p, group);
        EXPECT_TRUE(ann.startsWith(QStringLiteral("urn:uuid:")));
        // save returns an error text, so an empty string means success.
        EXPECT_EQ(book.save(), QString());
        // One card for Ann and one for the group. The folder must be readable by its owner alone,
        // since it holds personal data.
        EXPECT_EQ(cards(folder).size(), 2);
        EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    }
    // Another program adds a line of its own to the group card.
    QString groupPath;
    for (const QString& name : cards(folder)) {
        const QString path = QDir(folder).filePath(name);
        // The group's card is recognised by its content, so the test does not depend on how files
        // are named.
        if (readFile(path).contains("KIND:group"))
            groupPath = path;
    }
    ASSERT_FALSE(groupPath.isEmpty());
    {
        QByteArray text = readFile(groupPath);
        // The extra line goes in just before the end, where it is still part of the card. The
        // writer has to carry along a property it does not know when it rewrites the card.
        text.replace("END:VCARD", "X-OTHER-APP:kept\r\nEND:VCARD");
        QFile f(groupPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    {
        AddressBook book(folder);
        const auto group = book.groupNamed(QStringLiteral("Quorvel Exported"));
        ASSERT_TRUE(group);
        VCardPerson p;
        p.firstName = QStringLiteral("Ben");
        const QString ben = book.addPerson(p, *group);
        EXPECT_EQ(book.save(), QString());
        // Ann, Ben and the one group: a fourth file would mean that the group was made again
        // instead of extended.
        EXPECT_EQ(cards(folder).size(), 3);
        const QList<QByteArray> l = lines(readFile(groupPath));
        EXPECT_EQ(l.count("KIND:group"), 1);
        EXPECT_TRUE(l.contains("X-OTHER-APP:kept"));
        EXPECT_TRUE(l.contains("MEMBER:" + ben.toUtf8()));
        // Ann's membership from the first run has to survive beside Ben's.
        EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const QByteArray& x) { return x.startsWith("MEMBER:"); }), 2);
        EXPECT_EQ(l.last(), "END:VCARD");
    }
}

TEST(AddressBook, SaveReportsAFolderThatCannotBeMade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file stands where a parent folder would be needed, so making the folder fails
    // whatever rights the test runs with.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AddressBook book(dir.filePath(QStringLiteral("file/AddressBook")));
    VCardPerson p;
    p.firstName = QStringLiteral("Cy");
    book.addPerson(p);
    // The failure appears as text from save; addPerson before it has no result to check here.
    EXPECT_FALSE(book.save().isEmpty());
}

TEST(AddressBook, FindsPeopleByEmailInItsOwnAndOtherProgramsCards)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("AddressBook"));
    AddressBook book(folder);
    // The same object is used again after the folder exists, so this early miss must not be
    // remembered as final.
    EXPECT_FALSE(book.personWithEmail(QStringLiteral("ann@example.com"))) << "no folder yet";

    // Written as the address-book command writes them, in a group.
    const QString group = book.addGroup(QStringLiteral("Quorvel Exported"));
    VCardPerson ann;
    ann.firstName = QStringLiteral("Ann");
    ann.middleName = QStringLiteral("B.");
    // The semicolon belongs to the name. It is escaped on writing and must not be taken for the
    // separator between name parts on reading.
    ann.lastName = QStringLiteral("O'Neil; Smith");
    ann.organization = QStringLiteral("Ann, Ltd.");
    ann.workEmails << QStringLiteral("Ann@Example.com");
    ann.uid = QStringLiteral("urn:uuid:00000000-0000-0000-0000-00000000000a");
    book.addPerson(ann, group);
    VCardPerson business;
    business.organization = QStringLiteral("Acme");
    business.workEmails << QStringLiteral("sales@acme.example");
    book.addPerson(business, group);
    ASSERT_EQ(book.save(), QString());

    // Another program's file: vCard 3.0, several cards, folded lines, a group prefix, no N.
    {
        // The last card in this file repeats Ann's address, so the lookups below also show which
        // file wins.
        QFile other(QDir(folder).filePath(QStringLiteral("zz-other.vcf")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        // The fold splits a name in the middle: "Carl" and "os" have to be joined to Carlos before
        // the line is taken apart. The "item1." before EMAIL is a group prefix and not part of the
        // property's name.
        other.write("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Rivera;Carl\r\n os;;;\r\nFN:Carlos Rivera\r\n"
                    "item1.EMAIL;TYPE=INTERNET:carlos@example.org\r\nEND:VCARD\r\n"
                    "BEGIN:VCARD\nVERSION:4.0\nFN:Dana Kim\nEMAIL:mailto:dana@example.net\nEND:VCARD\n"
                    "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\nEMAIL:team@example.org\r\nEND:VCARD\r\n"
                    // The same address again, in a later file: the first card wins.
                    "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Impostor;Ann;;;\r\nEMAIL:ann@example.com\r\nEND:VCARD\r\n");
    }

    // Lookups ignore case and surrounding spaces. A card with only an organisation gives empty
    // names, and one without N puts the whole FN into the first name, as with Dana Kim. A
    // "mailto:" in front of an address is not part of it.
    const struct {
        const char* email;
        const char* first;
        const char* last;
        const char* organization;
    } found[] = {
        {"ann@example.com", "Ann", "O'Neil; Smith", "Ann, Ltd."},
        {"  ANN@EXAMPLE.COM ", "Ann", "O'Neil; Smith", "Ann, Ltd."},
        {"sales@acme.example", "", "", "Acme"},
        {"carlos@example.org", "Carlos", "Rivera", ""},
        {"dana@example.net", "Dana Kim", "", ""},
    };
    for (const auto& f : found) {
        SCOPED_TRACE(f.email);
        const auto person = book.personWithEmail(QString::fromUtf8(f.email));
        // Stops before the pointer-like accesses below, which need a value to be present.
        ASSERT_TRUE(person);
        EXPECT_EQ(person->firstName, QString::fromUtf8(f.first));
        EXPECT_EQ(person->lastName, QString::fromUtf8(f.last));
        EXPECT_EQ(person->organization, QString::fromUtf8(f.organization));
    }
    // The group's card does have the first address, but a group is not a person. A bare domain
    // finds nobody either, as the whole address has to match.
    for (const char* missing : {"team@example.org", "nobody@example.com", "", "example.com"})
        EXPECT_FALSE(book.personWithEmail(QString::fromUtf8(missing))) << missing;

    // A card added later by another instance (as a second command run would) is found; a removed one is not.
    AddressBook second(folder);
    VCardPerson eve;
    eve.firstName = QStringLiteral("Eve");
    eve.workEmails << QStringLiteral("eve@example.com");
    second.addPerson(eve);
    ASSERT_EQ(second.save(), QString());
    // The first book has already answered searches, so it has to notice the new file by itself
    // instead of relying on what it read before.
    ASSERT_TRUE(book.personWithEmail(QStringLiteral("eve@example.com")));
    EXPECT_EQ(book.personWithEmail(QStringLiteral("eve@example.com"))->firstName, QStringLiteral("Eve"));
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath(QStringLiteral("zz-other.vcf"))));
    // Carlos was found above, so this also shows that people from a deleted file are dropped.
    EXPECT_FALSE(book.personWithEmail(QStringLiteral("carlos@example.org")));
}

TEST(AddressBook, ReadsAPersonBackFromItsOwnCard)
{
    VCardPerson p;
    p.firstName = QStringLiteral("Dmitri");
    p.middleName = QStringLiteral("K");
    p.lastName = QStringLiteral("Northcott");
    p.title = QStringLiteral("Dr.");
    p.suffix = QStringLiteral("Jr.");
    // Holds both characters that need escaping, to show that the comma and the semicolon come back
    // as part of one organisation name.
    p.organization = QStringLiteral("Northcott, Ltd.; Branch");
    p.workEmails << QStringLiteral("dmitri@example.com") << QStringLiteral("d@example.org");
    p.uid = QStringLiteral("urn:uuid:1111");
    // At 200 characters the note has to be folded, so the reader gets a card with continuation
    // lines.
    p.note = QString(200, u'x');
    const auto back = AddressBook::personFromVCard(AddressBook::vCardForPerson(p, {QStringLiteral("Quorvel Exported")}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->uid, p.uid);
    EXPECT_EQ(back->firstName, p.firstName);
    EXPECT_EQ(back->middleName, p.middleName);
    EXPECT_EQ(back->lastName, p.lastName);
    EXPECT_EQ(back->title, p.title);
    EXPECT_EQ(back->suffix, p.suffix);
    EXPECT_EQ(back->organization, p.organization);
    // Both addresses have to come back in the order in which they were added.
    EXPECT_EQ(back->workEmails, p.workEmails);
    EXPECT_FALSE(AddressBook::personFromVCard("not a card"));
    // A well-formed card can still be refused: a group gives no person.
    EXPECT_FALSE(AddressBook::personFromVCard("BEGIN:VCARD\r\nKIND:group\r\nFN:g\r\nEND:VCARD\r\n"));
}

TEST(AddressBook, ReadsTheCardsOfOtherPrograms)
{
    // Each card text with the names and e-mails it must give; "-" marks a value that must stay empty.
    const struct {
        const char* what;
        // The encodings are undone on bytes first and read in the named character set afterwards:
        // M=C3=BCller gives the bytes C3 BC, which are one letter in UTF-8, while =DF in
        // ISO-8859-1 is a letter by itself. A soft break is a "=" at the end of a line, and it
        // joins lines only when the value is declared quoted-printable.
        QByteArray card;
        // Expected values are UTF-8 bytes. Some literals are cut in two after an escape because a
        // following letter such as "e" or "c" would be read as another hex digit.
        const char* first;
        const char* last;
        const char* organization;
        const char* email;
    } cases[] = {
        {"a UTF-8 byte-order mark before the first card",
         "\xEF\xBB\xBF" "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Weber;Jana;;;\r\nEMAIL:jana@example.com\r\nEND:VCARD\r\n",
         "Jana", "Weber", "", "jana@example.com"},
        {"vCard 2.1 quoted-printable UTF-8",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg\r\n"
         "EMAIL;INTERNET:joerg@example.com\r\nEND:VCARD\r\n",
         "J\xC3\xB6rg", "M\xC3\xBCller", "", "joerg@example.com"},
        {"vCard 2.1 bare parameters and ISO-8859-1",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Stra=DFer;Ren=E9\r\n"
         "EMAIL;PREF;INTERNET:rene@example.com\r\nEND:VCARD\r\n",
         "Ren\xC3\xA9", "Stra\xC3\x9F" "er", "", "rene@example.com"},
        {"quoted-printable soft line breaks joined",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nORG;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Gro=C3=9Fe B=\r\n=C3=A4ckerei=\r\n GmbH\r\n"
         "EMAIL:baeckerei@example.com\r\nEND:VCARD\r\n",
         "", "", "Gro\xC3\x9F" "e B\xC3\xA4" "ckerei GmbH", "baeckerei@example.com"},
        {"a plain value ending with = joins nothing",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ito;Ken;;;\r\nNOTE:a=\r\nEMAIL:ken@example.com\r\nEND:VCARD\r\n",
         "Ken", "Ito", "", "ken@example.com"},
        {"a quoted parameter value holding ':' and ';'",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nN;LANGUAGE=\"x;y:z\":Sato;Yuki;;;\r\nEMAIL;PID=\"1:2\";TYPE=\"work,internet\":yuki@example.com\r\nEND:VCARD\r\n",
         "Yuki", "Sato", "", "yuki@example.com"},
        {"base64 in vCard 3.0",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nN;ENCODING=b;CHARSET=UTF-8:" + QByteArray("Kowalczyk;\xC5\x81ucja;;;").toBase64()
             + "\r\nEMAIL:lucja@example.com\r\nEND:VCARD\r\n",
         "\xC5\x81ucja", "Kowalczyk", "", "lucja@example.com"},
        {"an unknown character set leaves the name empty rather than garbled",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=X-NO-SUCH-SET:Abc;Def\r\nEMAIL:abc@example.com\r\nEND:VCARD\r\n",
         "", "", "", "abc@example.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto person = AddressBook::personFromVCard(c.card);
        ASSERT_TRUE(person);
        EXPECT_EQ(person->firstName, QString::fromUtf8(c.first));
        EXPECT_EQ(person->lastName, QString::fromUtf8(c.last));
        EXPECT_EQ(person->organization, QString::fromUtf8(c.organization));
        // Exactly one address has to come out of each card, also where the name could not be
        // decoded: one unreadable property does not spoil the rest.
        EXPECT_EQ(person->workEmails, QStringList{QString::fromUtf8(c.email)});
    }

    // The same texts as files of the folder: each is found by its e-mail.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const auto& c : cases) {
        // The counter gives each card its own file, card1.vcf to card8.vcf. Each file is closed at
        // the end of its round, so its content is on disk before the book reads it.
        QFile f(dir.filePath(QStringLiteral("card%1.vcf").arg(++n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.card);
    }
    AddressBook book(dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto person = book.personWithEmail(QString::fromUtf8(c.email));
        ASSERT_TRUE(person);
        // Only the last name is compared here, as the full parse was checked above; this part
        // shows that searching the folder reads the texts the same way.
        EXPECT_EQ(person->lastName, QString::fromUtf8(c.last));
    }
}

TEST(AddressBook, ReadsNoMoreThanTheLimitOfAFileThatGrewAfterItWasListed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray card = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Growing\r\nEND:VCARD\r\n";
    for (const char* name : {"a.vcf", "b.vcf"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(card);
    }
    // The listing is taken while both files are small. Whatever it notes about their size is out
    // of date once the first file grows.
    const auto files = AddressBook::cardFiles(dir.path());
    ASSERT_EQ(files.size(), 2u);
    {
        QFile f(dir.filePath(QStringLiteral("a.vcf")));
        ASSERT_TRUE(f.open(QIODevice::Append));
        // Adds a full limit's worth of bytes to a card already there, so the file is over the
        // limit by the length of that card.
        f.write(QByteArray(AddressBook::kMaxCardBytes, 'x'));
    }
    QStringList visited;
    AddressBook::forEachCardFile(files, [&](const QString& path, const QByteArray& text) {
        visited << QFileInfo(path).fileName();
        EXPECT_LE(text.size(), AddressBook::kMaxCardBytes);
    });
    // The oversized file is skipped as a whole and not handed over cut short, and the reading goes
    // on with the next one.
    EXPECT_EQ(visited, QStringList{QStringLiteral("b.vcf")});
}

TEST(AddressBook, ManySearchesAfterAChangeReadTheCardsOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ann.vcf"));
    // ReadWrite does not truncate, so the new text overwrites the old from the start. Both names
    // used have three letters, which keeps the size the same and leaves no old bytes behind.
    auto write = [&](const QByteArray& first) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite)); // in place: the folder's time stays
        f.write("BEGIN:VCARD\r\nN:Smith;" + first + ";;;\r\nEMAIL:ann@example.com\r\nEND:VCARD\r\n");
    };
    write("Ann");
    AddressBook book(dir.path());
    // This first search fills the book with the cards; the generation noted next is the mark that
    // later readings are counted against.
    ASSERT_TRUE(book.personWithEmail(QStringLiteral("ann@example.com")));
    const quint64 generation = book.peopleGeneration();
    const QDateTime modified = QFileInfo(path).lastModified();

    // The folder changed just now, so its time cannot be trusted yet; still, searches (for
    // addresses nobody has, as while a table repaints) do not read the cards again while the files
    // are as they were. A file changed in place under the same size and time proves it.
    write("Bob");
    {
        // Opened anew after write has closed the file, because flushing the new text would change
        // the time again. With the old time put back, size and time match what the book has seen.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    // Every address is a different one, so a remembered miss for one of them cannot answer the
    // next.
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(book.personWithEmail(QStringLiteral("nobody%1@example.com").arg(i)));
    // The file says Bob by now, so getting Ann proves that the answer came from the earlier
    // reading.
    EXPECT_EQ(book.personWithEmail(QStringLiteral("ann@example.com"))->firstName, QStringLiteral("Ann"));
    EXPECT_EQ(book.peopleGeneration(), generation);

    // A new file is a change: read once more.
    {
        // A new name in the folder is a change that the book can see, unlike the disguised one
        // above.
        QFile f(dir.filePath(QStringLiteral("cy.vcf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BEGIN:VCARD\r\nN:Cole;Cy;;;\r\nEMAIL:cy@example.com\r\nEND:VCARD\r\n");
    }
    EXPECT_TRUE(book.personWithEmail(QStringLiteral("cy@example.com")));
    // The new reading takes in all the cards and not just the added file, so the hidden change to
    // Bob shows up as well.
    EXPECT_EQ(book.personWithEmail(QStringLiteral("ann@example.com"))->firstName, QStringLiteral("Bob"));
    // Two searches followed the change, yet the count rises by one only: the second is answered
    // from what the first has read.
    EXPECT_EQ(book.peopleGeneration(), generation + 1);
}
