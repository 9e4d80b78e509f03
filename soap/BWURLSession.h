#pragma once
// Runs one HTTP request to its end on the calling thread (libcurl, one easy handle per run). The
// thread blocks inside libcurl until the answer, an error or one of the time-outs. Nothing is kept
// between runs: no cache, no cookies, nothing on disk, and no connection unless a BWURLReuseScope is
// open on the thread. TLS is always verified; only http and https are spoken, and a followed
// redirect must lead to https.

#include "soap/URLRequest.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <atomic>
#include <mutex>
#include <optional>

inline constexpr double kBWURLSessionDefaultTimeoutIntervalForRequest = 60.0;
inline constexpr double kBWURLSessionDefaultTimeoutIntervalForResource = 604800.0;
// Bodies kept in memory are capped; a larger answer fails the run instead of exhausting memory.
inline constexpr qint64 kBWURLSessionDefaultMaximumDataLength = 64LL * 1024 * 1024;
// Errors made by the client itself (code 0).
inline constexpr const char* kBWURLSessionErrorDomain = "com.brasswick.bwurlsession";

// Optional callbacks of a run; they run on the thread that runs the request.
class BWURLSessionDelegate {
public:
    virtual ~BWURLSessionDelegate() = default;
    virtual void didSendBodyData(qint64 bytesSent, qint64 totalBytesSent, qint64 totalBytesExpectedToSend)
    {
        (void)bytesSent, (void)totalBytesSent, (void)totalBytesExpectedToSend;
    }
    // Body bytes received so far; expected is 0 while the server has not announced a length.
    virtual void didWriteData(qint64 bytesWritten, qint64 totalBytesWritten, qint64 totalBytesExpectedToWrite)
    {
        (void)bytesWritten, (void)totalBytesWritten, (void)totalBytesExpectedToWrite;
    }
};

// The settings of a run's session. Every session is ephemeral: it stores nothing on disk, sends and
// accepts no cookies and never answers from a cache.
struct BWURLSessionConfiguration {
    double timeoutIntervalForRequest = kBWURLSessionDefaultTimeoutIntervalForRequest;
    double timeoutIntervalForResource = kBWURLSessionDefaultTimeoutIntervalForResource;
};

class BWURLSessionResult {
public:
    const std::optional<HTTPURLResponse>& response() const { return m_response; }
    void setResponse(std::optional<HTTPURLResponse> response) { m_response = std::move(response); }
    const std::optional<QByteArray>& receivedData() const { return m_receivedData; }
    void setReceivedData(std::optional<QByteArray> data) { m_receivedData = std::move(data); }
    // A local file path that the caller owns.
    const std::optional<QString>& receivedFileURL() const { return m_receivedFileURL; }
    void setReceivedFileURL(std::optional<QString> path) { m_receivedFileURL = std::move(path); }
    const std::optional<URLError>& receivedError() const { return m_receivedError; }
    void setReceivedError(std::optional<URLError> error) { m_receivedError = std::move(error); }
    // The run failed because the body was announced or grew larger than the run's limit.
    bool exceededMaximumLength() const { return m_exceededMaximumLength; }
    void setExceededMaximumLength(bool exceeded) { m_exceededMaximumLength = exceeded; }

    bool isInformational() const; // status 100 to 199
    bool isSuccessful() const;    // status 200 to 299

private:
    std::optional<HTTPURLResponse> m_response;
    std::optional<QByteArray> m_receivedData;
    std::optional<QString> m_receivedFileURL;
    std::optional<URLError> m_receivedError;
    bool m_exceededMaximumLength = false;
};

class BWURLSession {
public:
    enum State : qint64 { Stopped = 0, Running = 1, Failed = 2 };

    // Type-level operations: each makes a run object, runs it once and returns its result.
    static BWURLSessionResult sendSynchronousRequest(const URLRequest& request, BWURLSessionDelegate* delegate,
                                                     bool disableCaching);
    static BWURLSessionResult sendSynchronousRequest(const URLRequest& request, BWURLSessionDelegate* delegate,
                                                     bool disableCaching, bool allowRedirect);
    static BWURLSessionResult sendSynchronousRequest(const URLRequest& request, BWURLSessionDelegate* delegate,
                                                     double timeoutForRequest, double timeoutForResource,
                                                     double absoluteTimeoutInterval, bool disableCaching);
    static BWURLSessionResult sendSynchronousRequest(const URLRequest& request, BWURLSessionDelegate* delegate,
                                                     double timeoutForRequest, double timeoutForResource,
                                                     double absoluteTimeoutInterval, bool disableCaching,
                                                     bool allowRedirect);
    static BWURLSessionResult downloadRequestSynchronously(const URLRequest& request, BWURLSessionDelegate* delegate,
                                                           double timeoutForRequest, double timeoutForResource,
                                                           double absoluteTimeoutInterval, bool disableCaching,
                                                           bool allowRedirect);
    static BWURLSessionResult downloadRequestSynchronously(const URLRequest& request, BWURLSessionDelegate* delegate,
                                                           bool disableCaching, bool allowRedirect);

    // Older entry points: one time-out T means 60 s for the request, T for the resource and T as
    // the absolute limit.
    static BWURLSessionResult sendSynchronousRequest(const URLRequest& request, BWURLSessionDelegate* delegate,
                                                     double timeoutInterval, bool disableCaching);
    static BWURLSessionResult sendSynchronousRequest(const URLRequest& request, BWURLSessionDelegate* delegate,
                                                     double timeoutInterval, bool disableCaching, bool allowRedirect);
    static BWURLSessionResult downloadRequestSynchronously(const URLRequest& request, BWURLSessionDelegate* delegate,
                                                           double timeoutInterval, bool disableCaching,
                                                           bool allowRedirect);
    static std::optional<QByteArray> sendSynchronousRequest(const URLRequest& request, HTTPURLResponse* response,
                                                            BWURLSessionDelegate* delegate, double timeoutInterval,
                                                            bool disableCaching, URLError* error);
    static std::optional<QByteArray> sendSynchronousRequest(const URLRequest& request, HTTPURLResponse* response,
                                                            BWURLSessionDelegate* delegate, double timeoutInterval,
                                                            bool disableCaching, bool allowRedirect, URLError* error);
    static std::optional<QString> downloadRequestSynchronously(const URLRequest& request, HTTPURLResponse* response,
                                                               BWURLSessionDelegate* delegate, double timeoutInterval,
                                                               bool disableCaching, bool allowRedirect,
                                                               URLError* error);

    // The time-outs a run uses: 0 or less (or not a number) means the platform's default, 60 s for
    // the request and 7 days for the resource, never no limit at all.
    static double effectiveTimeoutForRequest(double seconds);
    static double effectiveTimeoutForResource(double seconds);
    static BWURLSessionConfiguration apiSessionConfigurationWithTimeoutIntervalForRequest(
        double timeoutIntervalForRequest, double timeoutIntervalForResource);

    BWURLSession(URLRequest request, BWURLSessionDelegate* delegate, double timeoutForRequest,
                 double timeoutForResource, double absoluteTimeoutInterval, bool allowRedirect, bool disableCaching);
    BWURLSession(const BWURLSession&) = delete;
    BWURLSession& operator=(const BWURLSession&) = delete;
    ~BWURLSession();

    // The blocking core: runs the request; true when it ended with state Stopped. A run object runs
    // one request at a time (a second call while running is a broken precondition).
    bool synchronouslyDownloadRequestToFile(bool toFile);
    BWURLSessionResult synchronouslyDownloadDataToFile(bool toFile);
    BWURLSessionResult synchronouslyDownloadData() { return synchronouslyDownloadDataToFile(false); }
    BWURLSessionResult synchronouslyDownloadToFile() { return synchronouslyDownloadDataToFile(true); }
    // Each run's transfer handles end with the run, so there is nothing left to finish.
    void finishTasksAndInvalidate() {}
    // Ends the run (from any thread): the transfer is dropped, the error kept and the state set.
    void cancelTaskWithState(qint64 state, std::optional<URLError> downloadError);

    BWURLSessionDelegate* forwardDelegate() const { return m_forwardDelegate; }
    void setForwardDelegate(BWURLSessionDelegate* delegate) { m_forwardDelegate = delegate; }
    const std::optional<URLError>& receivedError() const { return m_receivedError; }
    const std::optional<QByteArray>& receivedData() const { return m_receivedData; }
    const std::optional<QString>& receivedFileURL() const { return m_receivedFileURL; }
    const URLRequest& request() const { return m_request; }
    void setRequest(URLRequest request) { m_request = std::move(request); }
    const std::optional<HTTPURLResponse>& response() const { return m_response; }
    double timeoutIntervalForRequest() const { return m_timeoutIntervalForRequest; }
    void setTimeoutIntervalForRequest(double seconds) { m_timeoutIntervalForRequest = seconds; }
    double timeoutIntervalForResource() const { return m_timeoutIntervalForResource; }
    void setTimeoutIntervalForResource(double seconds) { m_timeoutIntervalForResource = seconds; }
    double absoluteTimeoutInterval() const { return m_absoluteTimeoutInterval; }
    void setAbsoluteTimeoutInterval(double seconds) { m_absoluteTimeoutInterval = seconds; }
    qint64 state() const { return m_state.load(); }
    bool disableCaching() const { return m_disableCaching; }
    void setDisableCaching(bool disable) { m_disableCaching = disable; }
    bool allowRedirect() const { return m_allowRedirect; }
    void setAllowRedirect(bool allow) { m_allowRedirect = allow; }
    qint64 maximumDataLength() const { return m_maximumDataLength; }
    void setMaximumDataLength(qint64 bytes) { m_maximumDataLength = bytes; }
    // Downloads to a file: the folder that receives it (empty: the temporary folder) and the
    // largest body accepted (0: no limit); an announced or received larger body fails the run.
    QString downloadFolder() const { return m_downloadFolder; }
    void setDownloadFolder(const QString& folder) { m_downloadFolder = folder; }
    qint64 maximumFileLength() const { return m_maximumFileLength; }
    void setMaximumFileLength(qint64 bytes) { m_maximumFileLength = bytes; }
    // The last run failed because its body was larger than the limit; the rest was not read.
    bool exceededMaximumLength() const { return m_exceededMaximumLength; }

    static URLError clientError(const QString& localizedDescription);

private:
    struct Transfer;
    void runTransfer(Transfer& transfer);
    void endRun(qint64 state, std::optional<URLError> error);

    BWURLSessionDelegate* m_forwardDelegate = nullptr;
    URLRequest m_request;
    std::optional<URLError> m_receivedError;
    std::optional<QByteArray> m_receivedData;
    std::optional<QString> m_receivedFileURL;
    std::optional<HTTPURLResponse> m_response;
    double m_timeoutIntervalForRequest = kBWURLSessionDefaultTimeoutIntervalForRequest;
    double m_timeoutIntervalForResource = kBWURLSessionDefaultTimeoutIntervalForResource;
    double m_absoluteTimeoutInterval = 0;
    bool m_disableCaching = true;
    bool m_allowRedirect = false;
    qint64 m_maximumDataLength = kBWURLSessionDefaultMaximumDataLength;
    QString m_downloadFolder;
    qint64 m_maximumFileLength = 0;
    bool m_exceededMaximumLength = false;
    std::atomic<qint64> m_state{Stopped};

    // A cancellation asked for from another thread while a transfer runs.
    std::mutex m_cancelMutex;
    void* m_multi = nullptr; // the running transfer's multi handle, for waking it
    std::optional<std::pair<qint64, std::optional<URLError>>> m_pendingEnd;
};
