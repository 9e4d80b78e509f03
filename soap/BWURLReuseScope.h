#pragma once
// While one is open on a thread, the HTTP client's runs on that thread leave their connection open
// for the next run there: a series of calls to one service (the pages of a search, one caller's
// detail calls) pays for one TCP connection and one TLS handshake instead of one per call.
//
// A kept connection serves only a request to the same host and port with the same TLS settings and
// trust, so it is verified exactly as a new one would be. One the server has closed in the meantime
// is replaced by a new one; a request that gets no answer at all on a kept connection is sent once
// more on a new one, so open a scope only around requests that may be sent twice. Runs on other
// threads, and runs outside a scope, keep nothing. The connection closes with the scope.
//
//     const BWURLReuseScope keptConnection;
//     for (const auto& page : pages)
//         connector.sendRequest(page);

class BWURLSession;

class BWURLReuseScope {
public:
    BWURLReuseScope();
    ~BWURLReuseScope();
    BWURLReuseScope(const BWURLReuseScope&) = delete;
    BWURLReuseScope& operator=(const BWURLReuseScope&) = delete;

private:
    friend class BWURLSession;
    // The innermost scope open on the calling thread, if any.
    static BWURLReuseScope* current();

    void* m_multi = nullptr; // libcurl's multi handle: its pool keeps the connection between runs
    BWURLReuseScope* m_outer = nullptr;
};
