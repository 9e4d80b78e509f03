#pragma once
// The address book: a folder of vCard 4.0 files, one .vcf per contact and one per group. A group is
// a card of kind "group" whose members are the cards' UIDs; its people also carry the group's name
// as a category, which contact programs that know no group cards show instead. Main thread only.

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

struct VCardAddress {
    QString street; // lines joined by "\n"
    QString city;
    QString state;
    QString postalCode;
    QString country;     // the country's name
    QString countryCode; // ISO 3166 code, written in lower case
};

struct VCardPerson {
    QString uid; // empty: one is made when the person is added
    QString firstName;
    QString middleName;
    QString lastName;
    QString title;  // honorific prefix
    QString suffix;
    QString organization;
    QStringList workEmails;
    QString note;
    std::optional<VCardAddress> workAddress;
    QStringList mainPhones;
};

class AddressBook {
public:
    // The folder need not exist yet; it is made (owner-only) at the first save.
    explicit AddressBook(QString folder);

    // <Application Support>/AddressBook.
    static QString defaultFolder();

    const QString& folder() const { return m_folder; }

    // The UID of the group card with this name, reading the folder's cards; nothing when none.
    std::optional<QString> groupNamed(const QString& name);
    // A new group card (written at the next save); its UID.
    QString addGroup(const QString& name);
    // A new person (written at the next save), in the group when groupUid is not empty; its UID.
    QString addPerson(VCardPerson person, const QString& groupUid = QString());

    // Writes every new or changed card, each atomically; the first error, empty when all were written.
    QString save();

    // The first person, in the order of the card files' names, with this e-mail address (compared
    // without regard to case), read back from the folder's cards, those of other programs included;
    // nothing when none matches. The names, organisation and e-mails are filled. The cards are read
    // once and again only after the folder changed (a card added, replaced or removed); a card
    // edited in place, which leaves the folder's time alone, may go unseen.
    std::optional<VCardPerson> personWithEmail(const QString& email);
    // A number that changes each time the cards are read again for personWithEmail (reading them
    // first when the folder changed); cheap while the folder stays as it was.
    quint64 peopleGeneration();
    // The person of one vCard's text (names, organisation, e-mails); nothing for a group card or a
    // text that is no card.
    static std::optional<VCardPerson> personFromVCard(const QByteArray& card);

    // The vCard text of a person (CRLF lines, folded at 75 octets); categories name its groups.
    static QByteArray vCardForPerson(const VCardPerson& person, const QStringList& categories);
    // Text of a vCard value with backslash, comma, semicolon and line breaks escaped and other
    // control characters dropped.
    static QString escapeText(const QString& text);
    // Folds one content line into lines of at most 75 octets without splitting a character.
    static QByteArray foldLine(const QByteArray& line);

    // A card file as listed; a change of the file changes its size or time.
    struct CardFile {
        QString path;
        qint64 size = 0;
        QDateTime modified;
        bool operator==(const CardFile&) const = default;
    };
    // The folder's card files in the order of their names.
    static std::vector<CardFile> cardFiles(const QString& folder);
    // Hands each file's text to visit, skipping files that cannot be read or are larger than any
    // card of ours (1 MiB), also when they grew after being listed. Groups and people are read so.
    static constexpr qint64 kMaxCardBytes = 1 << 20;
    static void forEachCardFile(const std::vector<CardFile>& files,
                                const std::function<void(const QString& path, const QByteArray& text)>& visit);

private:
    struct Group {
        QString uid;
        QString name;
        QString path;     // its file; empty for a new group
        QByteArray text;  // the card as read (or made), kept so that other programs' lines survive
        QStringList newMembers;
        bool dirty = false;
    };
    struct Pending {
        QString uid;
        QByteArray text;
    };
    void loadGroups();
    Group* findGroup(const QString& uid);

    void loadPeople();

    // The state of the folder when its people were read: its modification time, whether that time
    // was old enough to trust (no later change can bear the same time), and its files.
    struct PeopleRead {
        QDateTime folderTime;
        bool trusted = false;
        std::vector<CardFile> files;
    };

    QString m_folder;
    bool m_groupsLoaded = false;
    std::optional<PeopleRead> m_people;
    quint64 m_peopleGeneration = 0;
    // E-mail (case-folded) -> the first person with it.
    QHash<QString, VCardPerson> m_peopleByEmail;
    std::vector<Group> m_groups;
    std::vector<Pending> m_pending;
};

} // namespace platform
