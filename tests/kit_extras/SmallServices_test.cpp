/*
 * Checks four small helpers: reading image sizes from header bytes, localizing keys into HTML,
 * reporting iCloud availability, and browsing for Bonjour services. Inputs are built by hand, from
 * truncated image headers to raw socket addresses, so the expected values can be worked out from
 * the bytes. The Bonjour tests mostly call the browser's own callbacks directly, and the last one
 * points it at a system bus that cannot be reached. Translator and event processing calls need a
 * QCoreApplication that already exists when the tests run.
 */
#include "kit_extras/services/BWBonjourBrowser.h"
#include "kit_extras/services/BWImageSizeSnooper.h"
#include "kit_extras/services/BWMiscMergeLocalizer.h"
#include "kit_extras/services/BWiCloudManager.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "tests/support/kit_extras/SocketAddressBytes.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTranslator>

#include <gtest/gtest.h>

using testsupport::sockaddr4;
using testsupport::sockaddr6;

namespace {

// Taking ints lets callers write values above 0x7F in a braced list without a narrowing error;
// each is cut to one byte, and zeros are kept.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray data;
    for (int v : values)
        data += char(v);
    return data;
}

// Builds a fixed 16-byte start, then width and height as big-endian 32-bit numbers, 24 bytes in
// all; 800 becomes 00 00 03 20. The resize pads with zeros up to the requested length, which lets
// a case probe the minimum size the reader accepts.
QByteArray png(qsizetype length, quint32 width, quint32 height)
{
    QByteArray data = bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 0x49, 0x48, 0x44, 0x52});
    for (quint32 v : {width, height})
        data += bytes({int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)});
    data.resize(length, '\0');
    return data;
}

// The browser is given this slot by name, as the string "serviceResolved", so the class needs
// Q_OBJECT and the moc include at the end.
class ResultReceiver : public QObject {
    Q_OBJECT
public:
    QList<QVariantMap> results;
public slots:
    void serviceResolved(const QVariantMap& result) { results.append(result); }
};

class TableTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        // Only this context and text pair is answered; the null string returned otherwise tells Qt
        // that there is no translation here.
        if (QByteArray(context) == "WebViewLocalizable" && QByteArray(sourceText) == "Thank you")
            return QStringLiteral("Merci\nbeaucoup, caf\u00e9 <b>\U0001F600</b>");
        return {};
    }
    // A QTranslator without a loaded file reports itself empty; this one answers from code, so it
    // has to say otherwise.
    bool isEmpty() const override { return false; }
};

} // namespace

TEST(BWImageSizeSnooper, SizesFromHeaders)
{
    // The E0 segment has length 0x0010, 16 bytes including the length field, so it ends at offset
    // 19. An extra FF fill byte follows at offset 20 before the FF C0 frame marker. The frame
    // stores height first: 0x01E0 = 480, then 0x0280 = 640.
    const QByteArray jfifThenFrame = bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1,
                                            0, 0, 0xFF, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80, 0x03});
    // Same layout with the C2 marker: height 0x0010 = 16, width 0x0020 = 32.
    const QByteArray progressive = bytes({0xFF, 0xD8, 0xFF, 0xC2, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x20, 0x03});
    struct Case {
        const char* what;
        QByteArray data;
        QSizeF size;
    };
    // The cuts sit on exact borders: left(22) stops just before the C0 byte, and left(28) keeps
    // the height but loses the width. PNG needs 33 bytes and GIF needs 10, so one byte less gives
    // a zero size. PNG sizes are unsigned, hence 4294967295 and not -1. GIF sizes are
    // little-endian: 0A 01 is 0x010A = 266. The explicit QByteArray lengths keep the zero bytes
    // inside the literals.
    const Case cases[] = {
        {"empty", {}, {0, 0}},
        {"JPEG frame after an application segment", jfifThenFrame, {640, 480}},
        {"progressive JPEG", progressive, {32, 16}},
        {"JPEG cut before any frame", jfifThenFrame.left(22), {0, 0}},
        {"JPEG cut inside the frame header", jfifThenFrame.left(28), {0, 0}},
        {"the single byte FF", bytes({0xFF}), {0, 0}},
        {"JPEG whose segment length runs past the end", bytes({0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 0x00}), {0, 0}},
        {"PNG of 32 bytes", png(32, 800, 600), {0, 0}},
        {"PNG of 33 bytes", png(33, 800, 600), {800, 600}},
        {"PNG with the largest sizes", png(40, 0xFFFFFFFF, 1), {4294967295.0, 1}},
        {"GIF of 9 bytes", QByteArray("GIF89a\x0a\x00\x05", 9), {0, 0}},
        {"GIF87a", QByteArray("GIF87a\x0a\x01\x05\x00", 10), {266, 5}},
        {"GIF89a", QByteArray("GIF89a\x02\x00\x03\x00xx", 12), {2, 3}},
        {"text", QByteArray("hello, this is not an image at all"), {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BWImageSizeSnooper::cgSizeOfImageData(c.data), c.size) << c.what;
    EXPECT_EQ(BWImageSizeSnooper::cgSizeOfJPEGData(bytes({0xFF})), QSizeF(0, 0));
    EXPECT_EQ(BWImageSizeSnooper::sizeOfJPEGData(progressive), QSizeF(32, 16));
    EXPECT_EQ(BWImageSizeSnooper::sizeOfImageData(png(33, 1, 2)), QSizeF(1, 2));
    // Fill bytes only, and zero-length segments: the scan ends without reading past the data.
    EXPECT_EQ(BWImageSizeSnooper::cgSizeOfJPEGData(QByteArray(2, char(0xFF)) + QByteArray(100, char(0xFF))), QSizeF(0, 0));
    EXPECT_EQ(BWImageSizeSnooper::cgSizeOfJPEGData(bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xE0, 0x00})),
              QSizeF(0, 0));
}

TEST(BWMiscMergeLocalizer, LooksUpWithBlanksAndAnswersHtml)
{
    EXPECT_EQ(BWMiscMergeLocalizer::htmlStringForString(QString()), QString());
    // Newlines become <br> and non-ASCII characters become numeric entities, while existing markup
    // passes through unescaped.
    EXPECT_EQ(BWMiscMergeLocalizer::htmlStringForString(QStringLiteral("a\nb <i>\u00e9</i>")),
              QStringLiteral("a<br>b <i>&#233;</i>"));
    // Entities are written per UTF-16 unit, so a character beyond U+FFFF gives two: D83D = 55357
    // and DE00 = 56832.
    EXPECT_EQ(BWMiscMergeLocalizer::htmlStringForString(QStringLiteral("\U0001F600")), QStringLiteral("&#55357;&#56832;"));

    BWMiscMergeLocalizer localizer;
    // Without a translation the key itself is the answer, with its underscores turned into blanks.
    EXPECT_EQ(localizer.valueForKey(QStringLiteral("No_entry_here")), QStringLiteral("No entry here"));
    TableTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // The translator knows only "Thank you", so a match proves that the underscore was replaced
    // before the lookup. The HTML conversion then applies to the translated text.
    EXPECT_EQ(localizer.valueForKey(QStringLiteral("Thank_you")),
              QStringLiteral("Merci<br>beaucoup, caf&#233; <b>&#55357;&#56832;</b>"));
    QCoreApplication::removeTranslator(&translator);
}

TEST(BWiCloudManager, IsNeverAvailableOnLinux)
{
    BWiCloudManager manager(QStringLiteral("iCloud.com.example.app"));
    bool posted = false;
    auto observation = platform::NotificationCenter::defaultCenter().observe(
        kBWiCloudManagerDidReceiveUbiquityURL, nullptr, [&](const platform::Notification&) { posted = true; });
    manager.checkForiCloudAvailability();
    // Gives a notification that was queued rather than sent at once the chance to arrive before
    // its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager.iCloudAvaible());
    EXPECT_FALSE(posted);
    EXPECT_EQ(manager.containerIdentifier(), QStringLiteral("iCloud.com.example.app"));
}

TEST(BWBonjourBrowser, ServiceTypesAndAddresses)
{
    EXPECT_EQ(BWBonjourBrowser::serviceTypeFromServiceName(QStringLiteral("daap")), QStringLiteral("_daap._tcp"));
    EXPECT_EQ(BWBonjourBrowser::serviceTypeFromServiceName(QStringLiteral("ipp")), QStringLiteral("_ipp._tcp"));
    // A name that already has the form of a full type is returned unchanged, trailing dot
    // included.
    EXPECT_EQ(BWBonjourBrowser::serviceTypeFromServiceName(QStringLiteral("_ipp._tcp.")), QStringLiteral("_ipp._tcp."));

    BWNetService service;
    service.name = QStringLiteral("Music");
    // Of these four addresses two survive, in their order: port 0 is dropped, and so are three
    // bytes that are too short to be a socket address. IPv6 hosts get brackets to keep the port's
    // colon apart.
    service.addresses = {sockaddr4("192.168.1.5", 3689), sockaddr6("fe80::1", 3689), sockaddr4("10.0.0.1", 0),
                         QByteArray(3, 'x')};
    EXPECT_EQ(BWBonjourBrowser::addressesFromNetService(service),
              (QStringList{QStringLiteral("192.168.1.5:3689"), QStringLiteral("[fe80::1]:3689")}));
}

TEST(BWBonjourBrowser, ReportsResolvedServicesToItsTargetOnly)
{
    ResultReceiver receiver;
    BWBonjourBrowser browser;
    BWNetService service;
    service.name = QStringLiteral("Printer");
    service.addresses = {sockaddr4("192.168.1.9", 631)};

    // Without a target: found and resolved, but nobody is called.
    browser.netServiceBrowserDidFindService(service, false);
    browser.netServiceDidResolveAddress(service);
    EXPECT_EQ(browser.services().size(), 1);
    EXPECT_EQ(browser.description(), QStringLiteral("services: (Printer)"));

    browser.setTarget(&receiver);
    browser.setAction("serviceResolved");
    // Exactly one result arrives: the resolution reported before a target was set is not replayed.
    // The check follows without running the event loop, so the slot must be called synchronously.
    browser.netServiceDidResolveAddress(service);
    ASSERT_EQ(receiver.results.size(), 1);
    EXPECT_EQ(receiver.results[0].value(QStringLiteral("ServiceName")).toString(), QStringLiteral("Printer"));
    EXPECT_EQ(receiver.results[0].value(QStringLiteral("ServiceAddresses")).toStringList(),
              QStringList{QStringLiteral("192.168.1.9:631")});

    platform::LogCapture log;
    browser.netServiceDidNotResolve(service, {{QStringLiteral("code"), -7}});
    EXPECT_TRUE(log.contains(QStringLiteral("could not resolve: Printer")));
}

TEST(BWBonjourBrowser, WithoutADaemonNothingIsFoundAndNothingWaits)
{
    const QByteArray previous = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    // No socket exists at this path, so connecting to the bus fails. The variable has to be set
    // before the browser is created.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-test/system_bus_socket");
    ResultReceiver receiver;
    QElapsedTimer timer;
    timer.start();
    const auto browser = BWBonjourBrowser::browserForService(QStringLiteral("ipp"), &receiver, "serviceResolved");
    // A generous bound in milliseconds; it catches a start that blocks on the missing daemon, not
    // a slow one.
    EXPECT_LT(timer.elapsed(), 10000);
    // Twenty passes of at most 5 ms each let any late result come in before the lists are checked.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_TRUE(browser->services().isEmpty());
    EXPECT_TRUE(receiver.results.isEmpty());
    EXPECT_FALSE(browser->startBrowsingForService(QStringLiteral("daap")));
    // qgetenv returns a null array for an unset variable, which differs from one set to nothing,
    // so the environment is restored to exactly what it was.
    if (previous.isNull())
        qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    else
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", previous);
}

#include "SmallServices_test.moc"
