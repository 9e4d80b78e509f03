#pragma once
// Helpers of the updater's tests: an Ed25519 key pair made at test time, signatures, release
// folders and archives (zip with the zip tool, squashfs with mksquashfs), and scripted windows.

#include "updater/BWUpdaterWindows.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

class Ed25519KeyPair {
public:
    Ed25519KeyPair();
    ~Ed25519KeyPair();
    Ed25519KeyPair(const Ed25519KeyPair&) = delete;
    Ed25519KeyPair& operator=(const Ed25519KeyPair&) = delete;
    QByteArray publicKeyPem() const;
    // Base64 of the signature over the bytes.
    QString sign(const QByteArray& bytes) const;

private:
    void* m_key = nullptr;
};

// Writes a program folder <parent>/<name> with an executable "quorvel", resources/Info.plist of the
// given build and a file "marker" holding text. Returns its path.
QString writeProgramFolder(const QString& parent, const QString& name, const QString& versionString,
                           int bundleVersion, const QByteArray& marker);
// The zip of a release: the program folder <staging>/<name> as writeProgramFolder makes it, changed
// by tweak (given staging) before it is packed. Empty when it could not be made.
QByteArray zipProgramRelease(const QString& staging, const QString& name, const QString& versionString,
                             int bundleVersion, const QByteArray& marker,
                             const std::function<void(const QString& staging)>& tweak = {});
// Zips the entries of folder (relative names) into archive with the zip tool; true on success.
bool zipFolder(const QString& folder, const QString& archive, bool keepLinks = true);
bool makeSquashfsImage(const QString& folder, const QString& image);
QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);
// Every file below root (relative path -> bytes, links as "-> target"), for byte-identity checks.
QMap<QString, QByteArray> snapshotTree(const QString& root);
// A zip archive made in memory with the given entries (name -> content); names are taken as they are.
QByteArray makeZip(const std::vector<std::pair<QByteArray, QByteArray>>& entries);

// Windows that record what the updater asks of them and answer from a script.
class ScriptedUpdaterWindows : public BWUpdaterWindows {
public:
    struct AlertRecord {
        BWUpdaterReleasePtr release;
        QString startButtonTitle;
        std::function<void(int)> finished;
        bool visible = false;
        int frontRequests = 0;
    };
    struct PanelRecord {
        QStringList titles;
        QStringList statusTexts;
        QStringList buttonTitles;
        std::function<void()> action;
        bool buttonEnabled = true;
        bool buttonIsDefault = false;
        bool visible = false;
        double progress = 0;
        double maxProgress = 0;
        int frontRequests = 0;
        std::function<void(const QString& title)> onTitle; // runs as each title is shown
    };

    std::unique_ptr<BWUpdateAlert> makeUpdateAlert(const BWUpdaterReleasePtr& release) override;
    std::unique_ptr<BWUpdaterStatusPanel> makeStatusPanel() override;
    void beep() override { ++beeps; }
    void requestUserAttention() override { ++attentionRequests; }
    void openURL(const QUrl& url) override { openedURLs.append(url); }

    std::vector<std::shared_ptr<AlertRecord>> alerts;
    std::vector<std::shared_ptr<PanelRecord>> panels;
    std::function<void(const QString& title)> onPanelTitle; // given to every panel made from now on
    int beeps = 0;
    int attentionRequests = 0;
    QList<QUrl> openedURLs;
};

} // namespace testsupport
