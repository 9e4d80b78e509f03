/*
 * Turns an HTTP request into a blocking libcurl transfer and packs the answer, body or error into
 * a result object. The static entry points lead to runOnce, which builds a session; the session
 * claims its state, and runTransfer checks the request, sets up the handles and drives the loop
 * while Transfer's callbacks collect headers and body. State shared beyond a run is the
 * process-wide list of runs, used to abandon them, and a per-thread pointer to the innermost reuse
 * scope, whose multi handle a run borrows. Another thread ends a run by leaving a pending end
 * under m_cancelMutex; the running thread applies it.
 */
#include "soap/BWURLSession.h"

#include "soap/BWURLReuseScope.h"

#include "platform/Assert.h"
#include "platform/Log.h"
#include "platform/ProgramEnd.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryFile>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The runs in progress, so that the program's end can abandon them.
struct Runs {
    // Where both are held, this mutex is taken before a session's m_cancelMutex, as in
    // abandonRuns. runTransfer takes the two one after the other, not nested, so they cannot
    // deadlock; keep that order.
    std::mutex mutex;
    // Not owning. A session is listed only between its push and its erase in runTransfer.
    std::vector<BWURLSession*> list;
};

Runs& runs()
{
    static Runs* instance = new Runs; // a run may still end while the exit handlers run
    return *instance;
}

// What an abandoned run reports: what libcurl says of a transfer its progress callback stopped.
URLError abandonedError()
{
    return URLError{QString::fromLatin1(kURLTransportErrorDomain), qint64(CURLE_ABORTED_BY_CALLBACK),
                    QString::fromUtf8(curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK))};
}

void abandonRuns()
{
    // Held for the whole loop: a run needs this mutex to leave the list, so no listed session can
    // finish and be destroyed while it is being cancelled here.
    std::lock_guard lock(runs().mutex);
    for (BWURLSession* run : runs().list)
        run->cancelTaskWithState(BWURLSession::Failed, abandonedError());
}

// Called before the first libcurl handle is made, by a run or by a scope. Threads that arrive
// together wait until the one initialisation is done.
void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        // A call in flight must not keep the program from ending: a slow answer may take minutes.
        platform::onProgramEndStop(&abandonRuns);
    });
}

// Top of a per-thread stack of scopes, linked through m_outer; null when none is open.
thread_local BWURLReuseScope* t_reuseScope = nullptr;

// Gives the free-standing code here a tr() whose translation context is "BWURLSession".
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(BWURLSession)
};

// Prefers the detailed text and falls back to libcurl's general one for the code when detail is
// null or empty, as the error buffer is when libcurl wrote nothing into it. The code is kept as
// the error's number, so callers can tell a time-out from a refused connection.
URLError transportError(CURLcode code, const char* detail)
{
    QString text = detail && *detail ? QString::fromUtf8(detail).trimmed() : QString::fromUtf8(curl_easy_strerror(code));
    return URLError{QString::fromLatin1(kURLTransportErrorDomain), qint64(code), text};
}

// Accepts visible ASCII (33 to 126) except the colon, which would end the name early. "X-Id"
// passes; "X Id", "X:Id" and an empty name do not.
bool isValidHeaderName(const QByteArray& name)
{
    if (name.isEmpty())
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // Plain char may be signed; without the cast a byte above 127 would compare as a negative
        // number.
        auto u = static_cast<unsigned char>(c);
        return u > 32 && u < 127 && c != ':';
    });
}

// Control characters would split or end header lines.
bool isValidHeaderValue(const QByteArray& value)
{
    // Tab and bytes from 128 up pass, and so does an empty value; "a\r\nb" fails at the carriage
    // return (13).
    return std::none_of(value.begin(), value.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return (u < 32 && c != '\t') || u == 127;
    });
}

bool isValidMethod(const QByteArray& method)
{
    return !method.isEmpty() && std::all_of(method.begin(), method.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
    });
}

// Rounds up, so that a tiny positive time-out does not become 0, which libcurl reads as no limit:
// 0.0004 s gives 1 ms. The cap of about 2.1e12 ms is about 2.1e18 ns, which still fits a signed
// 64-bit count when it is added to a clock time.
std::chrono::milliseconds toMilliseconds(double seconds)
{
    double ms = std::ceil(seconds * 1000.0);
    ms = std::min(ms, double(std::numeric_limits<int>::max()) * 1000.0);
    return std::chrono::milliseconds(static_cast<qint64>(ms));
}

} // namespace

// Everything libcurl needs for one run; released when the run ends.
struct BWURLSession::Transfer {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    // Decides who cleans up multi: the destructor does so only when this is false.
    bool multiIsKept = false; // a reuse scope's, which outlives the run
    curl_slist* headers = nullptr;
    // libcurl writes into this array during the transfer, so it has to live as long as the easy
    // handle.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray url;
    // libcurl does not copy the URL-independent buffers body and trusted; it reads them in place.
    // They are members so that they are freed only after the destructor's body has cleaned up the
    // easy handle.
    QByteArray body;
    QByteArray trusted;

    bool toFile = false;
    QByteArray data;
    std::unique_ptr<QTemporaryFile> file;
    // For a file, 0 means no limit; in memory, 0 refuses the first body byte.
    qint64 maximumDataLength = 0;
    // Set by onWrite so that runTransfer can tell a body over the limit from other write errors,
    // since libcurl reports both with the same code.
    bool tooLarge = false;
    bool fileWriteFailed = false;

    HTTPHeaderFields responseHeaders;
    // Start of the current silence. The callbacks move it forward, and the loop compares it with
    // the idle limit.
    Clock::time_point lastActivity;
    curl_off_t lastUploaded = 0;
    curl_off_t lastDownloaded = 0;
    BWURLSessionDelegate* delegate = nullptr;

    ~Transfer()
    {
        // The order matters: the easy handle leaves the multi handle before either is cleaned up,
        // and the header list goes last because the easy handle refers to it. In a kept multi
        // handle the removal is also what makes room for the scope's next run.
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi && !multiIsKept)
            curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
    }

    // Receives body bytes in pieces of any size. The limit is tested before a piece is stored, so
    // the stored body never exceeds it: with a limit of 100 and 90 bytes stored, a piece of 10 is
    // taken and one of 11 ends the transfer.
    static size_t onWrite(char* ptr, size_t size, size_t count, void* userData)
    {
        auto* t = static_cast<Transfer*>(userData);
        const size_t length = size * count;
        t->lastActivity = Clock::now();
        if (t->toFile) {
            if (t->maximumDataLength > 0 && t->file->size() + qint64(length) > t->maximumDataLength) {
                t->tooLarge = true;
                return CURL_WRITEFUNC_ERROR;
            }
            if (t->file->write(ptr, qint64(length)) != qint64(length)) {
                t->fileWriteFailed = true;
                return CURL_WRITEFUNC_ERROR;
            }
            return length;
        }
        if (qint64(t->data.size()) + qint64(length) > t->maximumDataLength) {
            t->tooLarge = true;
            return CURL_WRITEFUNC_ERROR;
        }
        t->data.append(ptr, qsizetype(length));
        return length;
    }

    // libcurl calls this once for each header line. The blank line that ends the block has no
    // colon and is passed over, as is a line that starts with one.
    static size_t onHeader(char* ptr, size_t size, size_t count, void* userData)
    {
        auto* t = static_cast<Transfer*>(userData);
        const size_t length = size * count;
        t->lastActivity = Clock::now();
        QByteArray line(ptr, qsizetype(length));
        if (line.startsWith("HTTP/")) { // a new answer (after a redirect or an interim 1xx) starts over
            t->responseHeaders.clear();
            return length;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            t->responseHeaders.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        return length;
    }

    // libcurl also calls this when nothing has moved. Only a count that has grown is reported and
    // counted as activity; refreshing lastActivity on every call would keep the idle limit from
    // ever being reached. The delegate gets the difference as well as the total: 300 bytes after
    // 100 is reported as 200 new, 300 in total.
    static int onProgress(void* userData, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                          curl_off_t uploaded)
    {
        auto* t = static_cast<Transfer*>(userData);
        if (downloaded > t->lastDownloaded) {
            const curl_off_t received = downloaded - t->lastDownloaded;
            t->lastDownloaded = downloaded;
            t->lastActivity = Clock::now();
            if (t->delegate)
                t->delegate->didWriteData(qint64(received), qint64(downloaded), qint64(downloadTotal));
        }
        if (uploaded > t->lastUploaded) {
            const curl_off_t sent = uploaded - t->lastUploaded;
            t->lastUploaded = uploaded;
            t->lastActivity = Clock::now();
            if (t->delegate)
                t->delegate->didSendBodyData(qint64(sent), qint64(uploaded), qint64(uploadTotal));
        }
        return platform::programIsEnding() ? 1 : 0; // non-zero aborts the transfer
    }
};

// If the multi handle cannot be made, the scope still opens, and runs inside it use a multi handle
// of their own and keep nothing.
BWURLReuseScope::BWURLReuseScope()
    : m_outer(t_reuseScope)
{
    initCurlOnce();
    m_multi = curl_multi_init();
    // One connection at most stays in the pool, so calls that alternate between two hosts gain
    // nothing from the scope.
    if (m_multi)
        curl_multi_setopt(static_cast<CURLM*>(m_multi), CURLMOPT_MAXCONNECTS, 1L);
    t_reuseScope = this;
}

// Scopes must close on the thread that opened them and in reverse order, or the pointer would be
// set back to the wrong one. No transfer is attached at this point, because a run takes its easy
// handle out before it returns.
BWURLReuseScope::~BWURLReuseScope()
{
    t_reuseScope = m_outer;
    if (m_multi)
        curl_multi_cleanup(static_cast<CURLM*>(m_multi));
}

// With nested scopes the inner one serves the runs; the outer one's connection stays unused until
// the inner one closes.
BWURLReuseScope* BWURLReuseScope::current() { return t_reuseScope; }

// False when no answer arrived at all.
bool BWURLSessionResult::isInformational() const
{
    return m_response && m_response->statusCode >= 100 && m_response->statusCode < 200;
}

// A run that ended without an error may still return false here: a 404 is a completed transfer.
// 204 gives true, 304 false.
bool BWURLSessionResult::isSuccessful() const
{
    return m_response && m_response->statusCode >= 200 && m_response->statusCode < 300;
}

// Used for failures that have no libcurl code. The domain, not the code, tells them from transport
// errors.
URLError BWURLSession::clientError(const QString& localizedDescription)
{
    return URLError{QString::fromLatin1(kBWURLSessionErrorDomain), 0, localizedDescription};
}

// Infinity falls back to the default as well: -5 and infinity both give 60, while 0.5 stays 0.5.
double BWURLSession::effectiveTimeoutForRequest(double seconds)
{
    return seconds > 0 && std::isfinite(seconds) ? seconds : kBWURLSessionDefaultTimeoutIntervalForRequest;
}

double BWURLSession::effectiveTimeoutForResource(double seconds)
{
    return seconds > 0 && std::isfinite(seconds) ? seconds : kBWURLSessionDefaultTimeoutIntervalForResource;
}

// Keeps the values as given; a 0 is not replaced by a default here.
BWURLSessionConfiguration BWURLSession::apiSessionConfigurationWithTimeoutIntervalForRequest(
    double timeoutIntervalForRequest, double timeoutIntervalForResource)
{
    return BWURLSessionConfiguration{timeoutIntervalForRequest, timeoutIntervalForResource};
}

// allowRedirect comes before disableCaching here, the reverse of the static functions. Both are
// bool, so swapped arguments compile without a warning. The request is owned by the session; the
// delegate is not and must outlive the runs.
BWURLSession::BWURLSession(URLRequest request, BWURLSessionDelegate* delegate, double timeoutForRequest,
                           double timeoutForResource, double absoluteTimeoutInterval, bool allowRedirect,
                           bool disableCaching)
    : m_forwardDelegate(delegate)
    , m_request(std::move(request))
    , m_timeoutIntervalForRequest(timeoutForRequest)
    , m_timeoutIntervalForResource(timeoutForResource)
    , m_absoluteTimeoutInterval(absoluteTimeoutInterval)
    , m_disableCaching(disableCaching)
    , m_allowRedirect(allowRedirect)
{
}

BWURLSession::~BWURLSession() = default;

// While a run is in progress this only leaves a request and wakes the loop, then returns without
// waiting for the run to end. Of several requests made before the loop looks, the last one counts.
// When no run is in progress, error and state are set at once, so a state other than Stopped set
// beforehand keeps the next run from starting.
void BWURLSession::cancelTaskWithState(qint64 state, std::optional<URLError> downloadError)
{
    std::lock_guard lock(m_cancelMutex);
    if (m_state.load() == Running) { // the running thread ends the transfer and applies this
        m_pendingEnd = std::make_pair(state, std::move(downloadError));
        if (m_multi)
            curl_multi_wakeup(static_cast<CURLM*>(m_multi));
        return;
    }
    if (downloadError)
        m_receivedError = std::move(downloadError);
    m_state.store(state);
}

// Called on the running thread. The error is written before the state, so whoever sees the new
// state also finds its error.
void BWURLSession::endRun(qint64 state, std::optional<URLError> error)
{
    if (error)
        m_receivedError = std::move(error);
    m_state.store(state);
}

bool BWURLSession::synchronouslyDownloadRequestToFile(bool toFile)
{
    qint64 expected = Stopped;
    // Claims the object in one atomic step, so that of two threads calling at once only one gets
    // through. It succeeds only from Stopped: after a failed run the state is still Failed and a
    // further run is refused.
    if (!m_state.compare_exchange_strong(expected, Running)) {
        platform::handleAssertionFailure(__FILE__, __LINE__, "state == 0", QStringLiteral("State must be stopped"));
        return false;
    }
    // Clears what the previous run left, so that an early failure cannot be returned together with
    // an older answer or body.
    m_receivedError.reset();
    m_receivedData.reset();
    m_receivedFileURL.reset();
    m_response.reset();
    m_exceededMaximumLength = false;

    initCurlOnce();
    Transfer transfer;
    transfer.toFile = toFile;
    transfer.maximumDataLength = toFile ? m_maximumFileLength : m_maximumDataLength;
    // Copied once; a delegate set during the run takes effect with the next one.
    transfer.delegate = m_forwardDelegate;
    runTransfer(transfer);
    {
        std::lock_guard lock(m_cancelMutex); // a request to end that came too late to matter
        m_pendingEnd.reset();
    }
    return m_state.load() == Stopped;
}

void BWURLSession::runTransfer(Transfer& t)
{
    // The absolute deadline counts from here and so includes the set-up.
    const Clock::time_point start = Clock::now();
    t.lastActivity = start;
    if (platform::programIsEnding()) {
        endRun(Failed, abandonedError());
        return;
    }

    const URLRequest& request = m_request;
    const QString scheme = request.url.scheme().toLower();
    if (!request.url.isValid() || request.url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) {
        // User name and password are left out of the text, since an error may be shown or logged.
        endRun(Failed, transportError(CURLE_URL_MALFORMAT,
                                      QStringLiteral("Unsupported or invalid URL: %1")
                                          .arg(request.url.toString(QUrl::RemoveUserInfo))
                                          .toUtf8()
                                          .constData()));
        return;
    }
    if (!isValidMethod(request.httpMethod)) {
        endRun(Failed, transportError(CURLE_BAD_FUNCTION_ARGUMENT, "Invalid HTTP method"));
        return;
    }
    // Checked before any handle exists; one bad field fails the whole run rather than being
    // dropped.
    for (const auto& [name, value] : request.headerFields) {
        if (!isValidHeaderName(name) || !isValidHeaderValue(value)) {
            endRun(Failed, transportError(CURLE_BAD_FUNCTION_ARGUMENT, "Invalid HTTP header field"));
            return;
        }
        t.headers = curl_slist_append(t.headers, (name + ": " + value).constData());
    }
    // No "Expect: 100-continue" round trip before larger bodies.
    if (request.value("Expect").isEmpty())
        t.headers = curl_slist_append(t.headers, "Expect:");

    if (t.toFile) {
        const QString folder = m_downloadFolder.isEmpty() ? QDir::tempPath() : m_downloadFolder;
        t.file = std::make_unique<QTemporaryFile>(folder + QStringLiteral("/BWURLSession-XXXXXX"));
        // The file must outlast this object because the caller gets its path. In return, a
        // transfer that fails has to remove it explicitly further down.
        t.file->setAutoRemove(false);
        if (!t.file->open()) {
            endRun(Failed, clientError(Texts::tr("Unknown error while downloading data.")));
            return;
        }
    }

    t.easy = curl_easy_init();
    // In a reuse scope the transfer runs in the scope's multi handle, whose pool keeps the
    // connection when the transfer ends.
    const BWURLReuseScope* scope = BWURLReuseScope::current();
    t.multiIsKept = scope && scope->m_multi;
    // A borrowed handle must not be cleaned up with the run, or the scope would be left with a
    // dangling pointer and its connection would be lost.
    t.multi = t.multiIsKept ? static_cast<CURLM*>(scope->m_multi) : curl_multi_init();
    if (!t.easy || !t.multi) {
        endRun(Failed, clientError(Texts::tr("Unknown error while downloading data.")));
        return;
    }
    CURL* easy = t.easy;
    t.url = request.url.toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, t.url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, m_allowRedirect ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
    // Keeps libcurl from using signals for its time-outs, which would be unsafe with runs on
    // several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.additionalTrustedCertificates.isEmpty()) {
        t.trusted = request.additionalTrustedCertificates;
        // NOCOPY makes libcurl read the certificates from t.trusted, hence the copy held there
        // instead of a local one.
        curl_blob blob{t.trusted.data(), size_t(t.trusted.size()), CURL_BLOB_NOCOPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    }
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Quorvel");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers);
    // 0 or less means the platform's default, never no limit at all.
    const double resourceSeconds = effectiveTimeoutForResource(m_timeoutIntervalForResource);
    // Limits the whole transfer however steadily data flows, unlike the idle limit in the loop.
    // The default of 604800 s becomes 604800000 ms.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(toMilliseconds(resourceSeconds).count()));
    const qint64 bodyLimit = t.maximumDataLength;
    // Lets libcurl refuse an answer as soon as its announced length is too large; onWrite catches
    // a body whose length was not announced.
    if (bodyLimit > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(bodyLimit));

    // The method decides which libcurl mode is used. A body given with GET or HEAD is not sent.
    const QByteArray method = request.httpMethod.toUpper();
    t.body = request.httpBody;
    if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        // Tells libcurl that no body follows. Setting only the method name would leave it waiting
        // for the announced bytes.
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (method == "POST" || !t.body.isEmpty()) {
            // The explicit size lets a body contain zero bytes, which would otherwise end it, and
            // makes a POST without a body send length 0.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.body.constData());
        }
        // The fields above switch libcurl to POST, and this replaces only the name: PUT with a
        // body goes out as PUT with that body, DELETE without one as a plain request named DELETE.
        if (method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
    // Without this libcurl would not call onProgress, and the delegate's reports and the check for
    // the program's end would be lost.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    curl_multi_add_handle(t.multi, easy);
    {
        // From here on cancelTaskWithState can wake the loop. A request made earlier is not lost:
        // it waits in m_pendingEnd until the loop's first look.
        std::lock_guard lock(m_cancelMutex);
        m_multi = t.multi;
    }
    {
        std::lock_guard lock(runs().mutex);
        runs().list.push_back(this);
    }
    // Listed first, then tested: an end that began before the listing is seen here, a later one
    // abandons this run through the list.
    if (platform::programIsEnding())
        cancelTaskWithState(Failed, abandonedError());

    const double requestSeconds = effectiveTimeoutForRequest(m_timeoutIntervalForRequest);
    // The request's own interval wins over the session's: a request with 5 s in a session with 60
    // s fails after 5 s of silence; with 0 it gets the 60.
    const double idleSeconds = request.timeoutInterval > 0 ? request.timeoutInterval : requestSeconds;
    const bool hasIdleLimit = idleSeconds > 0;
    const Clock::duration idleLimit = hasIdleLimit ? Clock::duration(toMilliseconds(idleSeconds)) : Clock::duration::zero();
    const bool hasAbsoluteDeadline = m_absoluteTimeoutInterval > 0;
    const Clock::time_point absoluteDeadline =
        hasAbsoluteDeadline ? start + toMilliseconds(m_absoluteTimeoutInterval) : Clock::time_point::max();

    // Set only when the loop ends the run itself; if it stays empty, libcurl's result decides.
    std::optional<std::pair<qint64, std::optional<URLError>>> outcome;
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        CURLMcode multiCode = curl_multi_perform(t.multi, &running);
        if (multiCode != CURLM_OK) {
            // A multi error is no CURLcode, so a general code stands in for it and the text
            // carries the actual cause.
            outcome = std::make_pair(qint64(Failed), std::optional<URLError>(transportError(
                                                         CURLE_OUT_OF_MEMORY, curl_multi_strerror(multiCode))));
            break;
        }
        // Tested before the pending end and the deadlines, so a transfer that completed in this
        // round keeps its result even if it was cancelled or ran late in the same moment.
        if (running == 0) {
            int queued = 0;
            CURLMsg* message = curl_multi_info_read(t.multi, &queued);
            result = message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_RECV_ERROR;
            break;
        }
        {
            std::lock_guard lock(m_cancelMutex);
            if (m_pendingEnd) {
                outcome = std::move(m_pendingEnd);
                m_pendingEnd.reset();
                break;
            }
        }
        const Clock::time_point now = Clock::now();
        // Applies even while data is flowing.
        if (hasAbsoluteDeadline && now >= absoluteDeadline) {
            platform::logError(QStringLiteral("Request timed out while downloading from %1")
                                   .arg(request.url.toString(QUrl::RemovePassword)));
            outcome = std::make_pair(qint64(Failed), std::optional<URLError>(clientError(
                                                         Texts::tr("Timeout while downloading data."))));
            break;
        }
        if (hasIdleLimit && now - t.lastActivity >= idleLimit) {
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - t.lastActivity);
            outcome = std::make_pair(
                qint64(Failed),
                std::optional<URLError>(transportError(
                    CURLE_OPERATION_TIMEDOUT,
                    QStringLiteral("Operation timed out: no data for %1 milliseconds").arg(waited.count()).toUtf8().constData())));
            break;
        }
        // Sleeps until the nearest deadline, at most a second. Socket activity or a wake-up from
        // cancelTaskWithState ends the sleep sooner.
        Clock::time_point wake = now + std::chrono::seconds(1);
        if (hasAbsoluteDeadline)
            wake = std::min(wake, absoluteDeadline);
        if (hasIdleLimit)
            wake = std::min(wake, t.lastActivity + idleLimit);
        // The cast drops fractions, so 1 ms is added: with 250.7 ms left it waits 251 and wakes
        // after the deadline instead of just before it, which would cost an extra round.
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count() + 1;
        curl_multi_poll(t.multi, nullptr, 0, int(std::clamp<qint64>(waitMs, 0, 1000)), nullptr);
    }
    {
        std::lock_guard lock(runs().mutex);
        std::vector<BWURLSession*>& list = runs().list;
        // The search must succeed, since erasing at end() is undefined. It does because the loop
        // is left only by break, after the push above.
        list.erase(std::find(list.begin(), list.end(), this));
    }
    {
        std::lock_guard lock(m_cancelMutex);
        // The multi handle may be cleaned up soon after this; clearing the pointer under the lock
        // keeps a late cancellation from waking a dead handle.
        m_multi = nullptr;
        m_pendingEnd.reset();
    }

    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // The status is 0 when no answer came. A response is kept for a failed run too, so a result
    // may hold both a response and an error, for instance when the body broke off after the
    // headers.
    if (status > 0) {
        HTTPURLResponse response;
        const char* effectiveUrl = nullptr;
        curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
        response.url = effectiveUrl ? QUrl::fromEncoded(effectiveUrl) : request.url;
        response.statusCode = int(status);
        response.headerFields = std::move(t.responseHeaders);
        m_response = std::move(response);
    }

    if (!outcome) {
        // Any HTTP status counts as a completed run here; callers judge it by the response.
        if (result == CURLE_OK) {
            outcome = std::make_pair(qint64(Stopped), std::optional<URLError>());
        } else if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            m_exceededMaximumLength = true;
            outcome = std::make_pair(qint64(Failed),
                                     std::optional<URLError>(clientError(
                                         Texts::tr("The answer is larger than %1 bytes; it was not kept.")
                                             .arg(t.maximumDataLength))));
        } else {
            outcome = std::make_pair(qint64(Failed), std::optional<URLError>(transportError(result, t.errorBuffer)));
        }
    }

    if (outcome->first == Stopped) {
        if (t.toFile) {
            // Closing writes out what is still buffered, so it comes before the path is handed on.
            t.file->close();
            m_receivedFileURL = t.file->fileName();
        } else {
            m_receivedData = std::move(t.data);
        }
    } else if (t.file) {
        t.file->remove();
    }
    // Comes last, so that body and response are in place once the state says the run is over.
    endRun(outcome->first, std::move(outcome->second));
}

// The returned flag is not needed, because the state is read again below. A failed run always
// carries an error, the general one if a cancellation gave none, and never a body or path.
BWURLSessionResult BWURLSession::synchronouslyDownloadDataToFile(bool toFile)
{
    synchronouslyDownloadRequestToFile(toFile);
    BWURLSessionResult result;
    result.setResponse(m_response);
    result.setExceededMaximumLength(m_exceededMaximumLength);
    if (m_state.load() != Stopped) {
        result.setReceivedError(m_receivedError
                                    ? *m_receivedError
                                    : clientError(Texts::tr("Unknown error while downloading data.")));
    } else if (toFile) {
        result.setReceivedFileURL(m_receivedFileURL);
    } else {
        result.setReceivedData(m_receivedData);
    }
    return result;
}

namespace {

// Takes disableCaching before allowRedirect and swaps them for the constructor. The session keeps
// its default size limits: 64 MiB in memory, none for a file. Callers that need other limits must
// make a session themselves.
BWURLSessionResult runOnce(const URLRequest& request, BWURLSessionDelegate* delegate, double timeoutForRequest,
                           double timeoutForResource, double absoluteTimeoutInterval, bool disableCaching,
                           bool allowRedirect, bool toFile)
{
    BWURLSession session(request, delegate, timeoutForRequest, timeoutForResource, absoluteTimeoutInterval,
                         allowRedirect, disableCaching);
    BWURLSessionResult result = session.synchronouslyDownloadDataToFile(toFile);
    session.finishTasksAndInvalidate();
    return result;
}

// Splits a result for callers that pass output pointers. Either pointer may be null, and a target
// is written only if there is something to write: after a success *error keeps its old content, so
// test the returned value first.
template <typename T>
std::optional<T> unpack(const BWURLSessionResult& result, const std::optional<T>& value, HTTPURLResponse* response,
                        URLError* error)
{
    if (response && result.response())
        *response = *result.response();
    if (error && result.receivedError())
        *error = *result.receivedError();
    return value;
}

} // namespace

BWURLSessionResult BWURLSession::sendSynchronousRequest(const URLRequest& request, BWURLSessionDelegate* delegate,
                                                        bool disableCaching)
{
    return sendSynchronousRequest(request, delegate, disableCaching, false);
}

// Passing 0 for the absolute limit switches it off; the idle and resource limits remain.
BWURLSessionResult BWURLSession::sendSynchronousRequest(const URLRequest& request, BWURLSessionDelegate* delegate,
                                                        bool disableCaching, bool allowRedirect)
{
    return runOnce(request, delegate, kBWURLSessionDefaultTimeoutIntervalForRequest,
                   kBWURLSessionDefaultTimeoutIntervalForResource, 0, disableCaching, allowRedirect, false);
}

BWURLSessionResult BWURLSession::sendSynchronousRequest(const URLRequest& request, BWURLSessionDelegate* delegate,
                                                        double timeoutForRequest, double timeoutForResource,
                                                        double absoluteTimeoutInterval, bool disableCaching)
{
    return runOnce(request, delegate, timeoutForRequest, timeoutForResource, absoluteTimeoutInterval, disableCaching,
                   false, false);
}

BWURLSessionResult BWURLSession::sendSynchronousRequest(const URLRequest& request, BWURLSessionDelegate* delegate,
                                                        double timeoutForRequest, double timeoutForResource,
                                                        double absoluteTimeoutInterval, bool disableCaching,
                                                        bool allowRedirect)
{
    return runOnce(request, delegate, timeoutForRequest, timeoutForResource, absoluteTimeoutInterval, disableCaching,
                   allowRedirect, false);
}

BWURLSessionResult BWURLSession::downloadRequestSynchronously(const URLRequest& request,
                                                              BWURLSessionDelegate* delegate, double timeoutForRequest,
                                                              double timeoutForResource, double absoluteTimeoutInterval,
                                                              bool disableCaching, bool allowRedirect)
{
    return runOnce(request, delegate, timeoutForRequest, timeoutForResource, absoluteTimeoutInterval, disableCaching,
                   allowRedirect, true);
}

BWURLSessionResult BWURLSession::downloadRequestSynchronously(const URLRequest& request,
                                                              BWURLSessionDelegate* delegate, bool disableCaching,
                                                              bool allowRedirect)
{
    return runOnce(request, delegate, kBWURLSessionDefaultTimeoutIntervalForRequest,
                   kBWURLSessionDefaultTimeoutIntervalForResource, 0, disableCaching, allowRedirect, true);
}

// Told apart from the overload with two flags only by the type of the third argument: 30.0 selects
// this one, true the other, and a plain int such as 30 is ambiguous.
BWURLSessionResult BWURLSession::sendSynchronousRequest(const URLRequest& request, BWURLSessionDelegate* delegate,
                                                        double timeoutInterval, bool disableCaching)
{
    return sendSynchronousRequest(request, delegate, timeoutInterval, disableCaching, false);
}

// The interval serves as both resource and absolute limit. With 30 the run ends after 30 s at the
// latest; with 120 a silent server already ends it after 60 s, unless the request sets its own
// interval. With 0 there is no absolute limit and the resource limit falls back to its default.
BWURLSessionResult BWURLSession::sendSynchronousRequest(const URLRequest& request, BWURLSessionDelegate* delegate,
                                                        double timeoutInterval, bool disableCaching,
                                                        bool allowRedirect)
{
    return runOnce(request, delegate, kBWURLSessionDefaultTimeoutIntervalForRequest, timeoutInterval, timeoutInterval,
                   disableCaching, allowRedirect, false);
}

BWURLSessionResult BWURLSession::downloadRequestSynchronously(const URLRequest& request,
                                                              BWURLSessionDelegate* delegate, double timeoutInterval,
                                                              bool disableCaching, bool allowRedirect)
{
    return runOnce(request, delegate, kBWURLSessionDefaultTimeoutIntervalForRequest, timeoutInterval, timeoutInterval,
                   disableCaching, allowRedirect, true);
}

std::optional<QByteArray> BWURLSession::sendSynchronousRequest(const URLRequest& request, HTTPURLResponse* response,
                                                               BWURLSessionDelegate* delegate, double timeoutInterval,
                                                               bool disableCaching, URLError* error)
{
    return sendSynchronousRequest(request, response, delegate, timeoutInterval, disableCaching, false, error);
}

// Returns an empty optional when the run failed. An answer with an empty body still gives a value,
// so test the optional and not the length.
std::optional<QByteArray> BWURLSession::sendSynchronousRequest(const URLRequest& request, HTTPURLResponse* response,
                                                               BWURLSessionDelegate* delegate, double timeoutInterval,
                                                               bool disableCaching, bool allowRedirect,
                                                               URLError* error)
{
    BWURLSessionResult result = sendSynchronousRequest(request, delegate, timeoutInterval, disableCaching, allowRedirect);
    return unpack(result, result.receivedData(), response, error);
}

// The caller owns the file behind the returned path and has to delete it; after a failure there is
// no path.
std::optional<QString> BWURLSession::downloadRequestSynchronously(const URLRequest& request,
                                                                  HTTPURLResponse* response,
                                                                  BWURLSessionDelegate* delegate,
                                                                  double timeoutInterval, bool disableCaching,
                                                                  bool allowRedirect, URLError* error)
{
    BWURLSessionResult result =
        downloadRequestSynchronously(request, delegate, timeoutInterval, disableCaching, allowRedirect);
    return unpack(result, result.receivedFileURL(), response, error);
}
