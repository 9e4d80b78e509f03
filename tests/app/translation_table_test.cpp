// Every strings table holds every text the code marks for translation, and only those, each one
// translated. The table is compared with what lupdate makes of it over the build's source list: a text
// the code gained is missing from the table, a text the code lost has vanished from it.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>

namespace
{

// One message element of a table. A message with numerus set collects one translation for each
// plural form, any other message a single one.
struct TableMessage {
    QString key; // context, source text and comment
    QString type;
    bool numerus = false;
    QString source;
    QStringList translations;
};

// Reads the messages in file order. The problem text is written only on failure, so the caller
// passes an empty string and tests it afterwards; an empty list alone may also mean a table
// without messages.
QList<TableMessage> readTable(const QString& path, QString* problem)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = file.errorString();
        return {};
    }
    QList<TableMessage> messages;
    QXmlStreamReader xml(&file);
    // These three outlive one turn of the loop, because a message is spread over several elements.
    // The context stays in force for the messages that follow it until the next name element
    // replaces it.
    QString context;
    TableMessage message;
    QString comment;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            // The message is complete only at its end tag, since its parts arrive one after
            // another. The end tags of the children never get here when readElementText() has
            // consumed them.
            if (xml.isEndElement() && xml.name() == u"message") {
                // U+001F is not allowed in XML 1.0 text, so it cannot occur in a part and two
                // different messages cannot join to the same key.
                message.key = context + u'\x1f' + message.source + u'\x1f' + comment;
                messages.append(message);
            }
            continue;
        }
        const QStringView name = xml.name();
        if (name == u"name") {
            context = xml.readElementText();
        } else if (name == u"message") {
            message = TableMessage{};
            // Without this, a message that has no comment element would take over the comment of
            // the one before it and get a wrong key.
            comment.clear();
            message.numerus = xml.attributes().value(QLatin1String("numerus")) == u"yes";
        } else if (name == u"source") {
            message.source = xml.readElementText();
        } else if (name == u"comment") {
            comment = xml.readElementText();
        } else if (name == u"translation") {
            message.type = xml.attributes().value(QLatin1String("type")).toString();
            // A plural message has numerusform elements inside its translation, and
            // readElementText() reports an error on child elements. The loop therefore steps into
            // them and collects each form below.
            if (!message.numerus)
                message.translations.append(xml.readElementText());
        } else if (name == u"numerusform") {
            message.translations.append(xml.readElementText());
        }
    }
    if (xml.hasError())
        *problem = xml.errorString();
    return messages;
}

// Makes a key readable for a failure message and leaves the comment part out. The two-argument
// arg() fills both places in one pass, so a %1 inside the source text is not replaced.
QString shown(const QString& key)
{
    QStringList parts = key.split(u'\x1f');
    return QStringLiteral("[%1] \"%2\"").arg(parts.value(0), parts.value(1));
}

// %1 to %99, %n and the printf forms the texts use must all come back in the translation.
QStringList placeholders(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("%(?:L?\\d{1,2}|n|@|lu|ld|d|s)"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    // Sorting lets a translation change the order of its placeholders: "%2 of %1" and "%1 of %2"
    // both give {%1, %2}. Repeats are kept, so losing one of two %1 still shows.
    found.sort();
    return found;
}

} // namespace

TEST(TranslationTable, HoldsEveryTextOfTheCodeEachOneTranslated)
{
    const QString list =
        qEnvironmentVariable("QUORVEL_TEST_BINARY_DIR") + QStringLiteral("/translations/sources.lst");
    ASSERT_TRUE(QFile::exists(list)) << list.toStdString();
    const QDir tables(QStringLiteral(QUORVEL_SOURCE_DIR "/resources/translations"));
    const QStringList names = tables.entryList({QStringLiteral("*.ts")}, QDir::Files);
    // With no table found the loop would check nothing and the test would pass.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        const QString table = tables.filePath(name);
        // lupdate rewrites the table it is given, so it works on a copy in a temporary folder and
        // the table in the source tree stays as it is.
        const QString updated = work.filePath(name);
        ASSERT_TRUE(QFile::copy(table, updated));

        QProcess lupdate;
        // -no-obsolete drops the messages whose text is gone from the sources. Without it they
        // would remain in the updated copy and the check for vanished texts would find nothing.
        lupdate.start(QStringLiteral(QUORVEL_LUPDATE),
                      {QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-no-obsolete"),
                       u'@' + list, QStringLiteral("-ts"), updated});
        // The result is also false when lupdate cannot be started; the limit is two minutes.
        ASSERT_TRUE(lupdate.waitForFinished(120000)) << lupdate.errorString().toStdString();
        ASSERT_EQ(lupdate.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
        // A tr() lupdate cannot give its class's context would be looked up under another one and
        // never found at run time.
        const QString output =
            QString::fromUtf8(lupdate.readAllStandardError() + lupdate.readAllStandardOutput());
        // The standard error output is still unread here, because the message of the exit code
        // check above is built only when that check fails.
        for (const QString& line : output.split(u'\n'))
            EXPECT_FALSE(line.contains(QStringLiteral("lacks Q_OBJECT")) ||
                         line.contains(QStringLiteral("cannot be called without context")))
                << line.toStdString();

        QString problem;
        const QList<TableMessage> held = readTable(table, &problem);
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        const QList<TableMessage> wanted = readTable(updated, &problem);
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        QSet<QString> heldKeys;
        for (const TableMessage& m : held)
            heldKeys.insert(m.key);
        QSet<QString> wantedKeys;
        for (const TableMessage& m : wanted)
            wantedKeys.insert(m.key);
        // The two tables are compared in both directions: this loop finds texts the held table
        // lacks, the next one texts it holds too many.
        for (const TableMessage& m : wanted)
            EXPECT_TRUE(heldKeys.contains(m.key)) << "missing from the table: " << shown(m.key).toStdString();
        for (const TableMessage& m : held) {
            EXPECT_TRUE(wantedKeys.contains(m.key))
                << "vanished from the code: " << shown(m.key).toStdString();
            // A finished translation has no type attribute; one marked "unfinished", for example,
            // fails here even if it has a text.
            EXPECT_TRUE(m.type.isEmpty()) << m.type.toStdString() << ": " << shown(m.key).toStdString();
            // An empty list would skip the loop below without a failure, so it is checked on its
            // own.
            EXPECT_FALSE(m.translations.isEmpty()) << "no translation: " << shown(m.key).toStdString();
            for (const QString& translation : m.translations) {
                EXPECT_FALSE(translation.isEmpty()) << "empty translation: " << shown(m.key).toStdString();
                // A plural form may leave the count out ("ein Artikel"); every other placeholder stays.
                QStringList want = placeholders(m.source);
                QStringList got = placeholders(translation);
                // For "%n items in %1" and the form "ein Artikel in %1" both lists shrink to {%1}
                // and agree; a form without %1 would still fail.
                if (m.numerus) {
                    want.removeAll(QStringLiteral("%n"));
                    got.removeAll(QStringLiteral("%n"));
                }
                EXPECT_EQ(got, want) << "placeholders differ: " << shown(m.key).toStdString() << " -> \""
                                     << translation.toStdString() << '"';
            }
        }
    }
}
