/*
 * Serves a feed and one archive from handlers that run on the server's side while the test thread
 * changes what they send. The mutex guards the feed body and the handlers' copy of the download;
 * offer() fills both together. The download settings then decide whether the archive arrives
 * whole, cut short or not at all.
 */
#include "tests/support/updater/UpdateFeedServer.h"

#include "tests/support/kit/GzipTestData.h"

namespace testsupport {

UpdateFeedServer::UpdateFeedServer()
{
    m_server.server().Get("/feed", [this](const httplib::Request&, httplib::Response& response) {
        std::lock_guard lock(m_mutex);
        response.set_content(m_feedBody.constData(), size_t(m_feedBody.size()), "application/xml");
    });
    // The name in the path is not checked: whatever follows /download/ gets the same archive.
    m_server.server().Get(R"(/download/(.+))", [this](const httplib::Request&, httplib::Response& response) {
        Served served;
        {
            std::lock_guard lock(m_mutex);
            // The content provider runs after this handler has returned, so it works on its own
            // copy and needs no lock.
            served = m_download;
        }
        // Counted before the answer is sent, so stalled and cut-short downloads count too.
        ++m_downloads;
        if (!served.contentDisposition.isEmpty())
            response.set_header("Content-Disposition", served.contentDisposition.toStdString());
        // With a body of 10 bytes and an announced length of 100, the first call sends 10 bytes;
        // the next comes with offset 10 and returns false, ending the transfer 90 bytes short.
        const size_t length = served.announcedLength >= 0 ? size_t(served.announcedLength) : size_t(served.body.size());
        response.set_content_provider(length, "application/octet-stream",
                                      [this, served](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (served.stall) {
                                              m_server.waitForStop(std::chrono::seconds(20));
                                              return false;
                                          }
                                          if (offset >= size_t(served.body.size()))
                                              return false; // cut short
                                          sink.write(served.body.constData() + offset, size_t(served.body.size()) - offset);
                                          return true;
                                      });
    });
}

UpdateFeedServer::~UpdateFeedServer()
{
    stop();
}

bool UpdateFeedServer::start()
{
    return m_server.start();
}

void UpdateFeedServer::stop()
{
    m_server.stop();
}

void UpdateFeedServer::offer(const QByteArray& archive, const QString& name, const QString& signature, int build,
                             const QByteArray& version)
{
    // Null and empty differ: an empty signature that is not null still writes an empty element.
    const QByteArray signatureElement =
        signature.isNull() ? QByteArray() : "<EdSignature>" + signature.toLatin1() + "</EdSignature>";
    std::lock_guard lock(m_mutex);
    m_feedBody = gzipCompress("<?xml version=\"1.0\"?><Feed><AppName>Quorvel</AppName><Releases><Release><Version>"
                              + version + "</Version><BundleVersion>" + QByteArray::number(build)
                              + "</BundleVersion><DownloadLink>" + (baseUrl() + "/download/" + name).toUtf8()
                              + "</DownloadLink><Changes><![CDATA[<h3>New</h3><p>Faster search.</p>]]></Changes>"
                              + signatureElement + "</Release></Releases></Feed>");
    // Only the body is replaced, so a stall, length or disposition set earlier through download()
    // stays in force.
    m_download.body = archive;
}

void UpdateFeedServer::setFeedBody(const QByteArray& body)
{
    std::lock_guard lock(m_mutex);
    m_feedBody = body;
}

} // namespace testsupport
