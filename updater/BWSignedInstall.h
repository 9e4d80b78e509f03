#pragma once
// Installs a signed release archive in place of a program folder so that exactly what the signature
// covers gets installed: the archive file is opened once and read into memory, the signature is
// checked over those bytes with the installation's key, and only those bytes are unpacked, into a
// fresh private folder beside the installation that nobody else can enter. The unpacked program must
// be the installed one in a newer build; it gets package modes and the installation's owner, is
// checked again right before the exchange, and replaces the installation in one step.
// Plain C++ without Qt: the privileged helper runs it as root, the updater runs it for a folder the
// user may write.

#include "updater/BWFolderSwap.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace bw::updater::install {

enum class ArchiveKind { Unknown, Zip, Squashfs };

// Told by the first bytes, never by a name.
ArchiveKind archiveKind(std::string_view firstBytes);

// The kind of a regular file (never a link, a pipe or a device); Unknown with *error when unreadable.
ArchiveKind archiveKindOfFile(const std::string& path, std::string* error);

// The leading integer of a text (blanks and one sign allowed before it), as build numbers are read.
std::optional<long long> leadingInteger(std::string_view text);

struct Limits {
    std::uint64_t maximumArchiveBytes = 1024ULL * 1024 * 1024;
    std::uint64_t maximumUnpackedBytes = 2ULL * 1024 * 1024 * 1024;
    std::uint64_t maximumEntries = 100000;
};

// A refusal text for a zip listing ("unzip -Z1" names, "unzip -Zt" totals), empty when it may be unpacked.
std::string checkZipListing(std::string_view namesOneALine, std::string_view totals, const Limits& limits);

// Empty when signatureBase64 is a valid Ed25519 signature of bytes under the PEM public key; else why not.
std::string verifySignature(std::string_view bytes, std::string_view signatureBase64, std::string_view publicKeyPem);

// The file's bytes when it is a regular file (never a link, a pipe or a device) of at most maximum bytes.
std::optional<std::string> readRegularFile(const std::string& path, std::uint64_t maximum, std::string* error);

// The key file of an installation, read from the installation itself.
std::string installationKeyPath(const std::string& installation);

// The key of an installation, when nobody but root and the installation's owner (who may change the
// program anyway) may change it or the folders that lead to it inside the installation.
std::optional<std::string> readInstallationKey(const std::string& installation, std::string* error);

// A user a root helper acts for: the archive that user names is opened with that user's rights, so
// the helper never reads or opens for them what they could not (root's files, devices).
struct Caller {
    uid_t uid = 0;
    gid_t gid = 0;
};

struct Request {
    std::string archivePath;
    std::optional<Caller> caller; // set when running as root for someone else
    std::string signatureBase64;
    std::string publicKeyPem;
    std::string destination; // the program folder; its resources/Info.plist names the program and build
    Limits limits;
    // Runs with the checked tree right before the last check and the exchange (tests use it).
    std::function<void(const std::string& tree)> beforeLastCheck;
};

swap::Result installSignedArchive(const Request& request);

} // namespace bw::updater::install
