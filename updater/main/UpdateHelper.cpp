// quorvel-update-helper: the fixed helper the updater runs with its paths as arguments.
//
//   quorvel-update-helper install ARCHIVE SIGNATURE
//       installs the release archive ARCHIVE, signed with SIGNATURE (base64), in place of the
//       installation this helper belongs to (the folder that holds it); run through pkexec when the
//       installation folder is not writable. The archive is read once and checked with the key of the
//       installation itself; nothing else the caller names or owns is used. Run through pkexec, the
//       archive is opened with the rights of the user pkexec names (PKEXEC_UID), never root's.
//   quorvel-update-helper relaunch PID FOLDER TEMP
//       waits (at most 600 s) until process PID has ended, removes TEMP, then starts FOLDER/quorvel.
//
// No shell is involved and no path is interpreted beyond being a path.

#include "updater/BWSignedInstall.h"

#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: quorvel-update-helper install ARCHIVE SIGNATURE\n"
                         "       quorvel-update-helper relaunch PID FOLDER TEMP\n");
    return 2;
}

bool isAbsolute(const char* path)
{
    return path[0] == '/';
}

// The installation is the folder that holds this program, never a path the caller names.
std::string ownInstallation()
{
    char* self = realpath("/proc/self/exe", nullptr);
    if (!self)
        return {};
    const std::string installation = std::filesystem::path(self).parent_path().string();
    free(self);
    return installation;
}

// The user pkexec runs this for; none when not running as root for someone else.
bool pkexecCaller(std::optional<bw::updater::install::Caller>* caller)
{
    caller->reset();
    const char* text = std::getenv("PKEXEC_UID");
    if (!text || geteuid() != 0)
        return true;
    unsigned long uid = 0;
    const auto [end, error] = std::from_chars(text, text + std::strlen(text), uid);
    if (error != std::errc() || *end != '\0' || uid > 0xfffffffeUL)
        return false;
    if (uid == 0)
        return true;
    const passwd* entry = getpwuid(uid_t(uid));
    if (!entry)
        return false;
    *caller = bw::updater::install::Caller{uid_t(uid), entry->pw_gid};
    return true;
}

int install(const char* archive, const char* signature)
{
    namespace install = bw::updater::install;
    umask(022);
    // It runs in the caller's terminal session: a hang-up or ^C must not stop it half way and leave its
    // private folder (or, without an atomic exchange, no installation) behind. A stop would leave the
    // caller waiting for ever.
    for (const int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE})
        signal(s, SIG_IGN);
    if (!isAbsolute(archive)) {
        std::fprintf(stderr, "quorvel-update-helper: paths must be absolute\n");
        return 2;
    }
    const std::string installation = ownInstallation();
    std::string error;
    const std::optional<std::string> key =
        installation.empty() ? std::nullopt : install::readInstallationKey(installation, &error);
    if (!key) {
        std::fprintf(stderr, "quorvel-update-helper: no publisher key in the installation: %s\n", error.c_str());
        return 1;
    }
    install::Request request;
    if (!pkexecCaller(&request.caller)) {
        std::fprintf(stderr, "quorvel-update-helper: the calling user cannot be told\n");
        return 1;
    }
    request.archivePath = archive;
    request.signatureBase64 = signature;
    request.publicKeyPem = *key;
    request.destination = installation;
    const bw::updater::swap::Result result = install::installSignedArchive(request);
    if (!result.ok) {
        std::fprintf(stderr, "quorvel-update-helper: %s\n", result.error.c_str());
        return 1;
    }
    return 0;
}

bool processExists(pid_t pid)
{
    return kill(pid, 0) == 0 || errno == EPERM;
}

int relaunch(const char* pidText, const char* folder, const char* temp)
{
    long pid = 0;
    const auto [end, error] = std::from_chars(pidText, pidText + std::strlen(pidText), pid);
    if (error != std::errc() || *end != '\0' || pid <= 1 || !isAbsolute(folder) || !isAbsolute(temp))
        return usage();
    bool ended = false;
    for (int round = 0; round < 3000; ++round) {
        if (!processExists(pid_t(pid))) {
            ended = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    std::error_code ignored;
    std::filesystem::remove_all(temp, ignored);
    if (!ended)
        return 1;
    const std::string program = std::string(folder) + "/quorvel";
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    std::fprintf(stderr, "quorvel-update-helper: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "install") == 0)
        return install(argv[2], argv[3]);
    if (argc == 5 && std::strcmp(argv[1], "relaunch") == 0)
        return relaunch(argv[2], argv[3], argv[4]);
    return usage();
}
