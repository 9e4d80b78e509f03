/*
 * Installs a signed archive over a program folder as a chain of steps in which a failed step keeps
 * the later ones, above all the exchange, from running. installSignedArchive checks the request,
 * makes the staging folder and removes it at the end. Between these, installInto reads the archive
 * into memory, verifies those bytes, writes them to staging, unpacks them, compares builds, sets
 * modes and exchanges the folders. The unpackers must not see bytes before they are verified, and
 * the manifests must describe the final modes. The checks answer a refusal text, where an empty
 * string means accepted.
 */
#include "updater/BWSignedInstall.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <plist/plist.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace bw::updater::install {

namespace {

using swap::Result;

// These deleters let unique_ptr release the C libraries' objects on every return path, early
// refusals included.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
// plist_t is itself a pointer to void, so the owner is a unique_ptr<void> and the deleter casts
// back.
struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};

// Both limits are checked while reading, so an oversized key or property list is refused and not
// loaded whole.
constexpr std::uint64_t kMaxKeyFileBytes = 16 * 1024;
constexpr std::uint64_t kMaxInfoFileBytes = 1024 * 1024;
constexpr const char* kUnzip = "/usr/bin/unzip";
constexpr const char* kUnsquashfs = "/usr/bin/unsquashfs";

// Answers a view into the same characters, so the result must not outlive the text passed in. Text
// of blanks only becomes empty.
std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Expects one unbroken run of whole groups of four characters; the caller trims the ends first.
// The size limit is there because EVP_DecodeBlock takes the length as an int.
std::optional<std::string> decodeBase64(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0 || text.size() > INT_MAX / 2)
        return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes, so they are cut off here. A signature of 88
    // characters ending in "==" decodes to 66 bytes, and 66 - 2 leaves the 64 that verifySignature
    // requires.
    size_t padding = 0;
    while (padding < 2 && text[text.size() - 1 - padding] == '=')
        ++padding;
    out.resize(size_t(n) - padding);
    return out;
}

// Runs a program by its absolute path with a fixed environment (no shell); answers its exit status,
// -1 when it could not run. With output, its standard output is collected.
int runProgram(const char* program, const std::vector<std::string>& arguments, std::string* output = nullptr)
{
    // argv points into the strings of arguments, which must stay unchanged until posix_spawn
    // returns. The list ends with a null pointer as exec requires.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/bin:/bin";
    char locale[] = "LC_ALL=C";
    char* envp[] = {path, locale, nullptr};

    int pipeFds[2] = {-1, -1};
    // Both ends close on exec, so the child keeps only the copy made on its standard output.
    // Without that the child would hold a read end of its own pipe.
    if (output && pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    if (output) {
        // The parent must give up its write end before reading, or read would never report the end
        // of the output.
        close(pipeFds[1]);
        if (spawned == 0) {
            char buffer[65536];
            // The output is drained before waitpid: a child with more output than the pipe holds
            // would otherwise block in write while this process waits for it to end.
            for (;;) {
                const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                output->append(buffer, size_t(n));
            }
        }
        close(pipeFds[0]);
    }
    if (spawned != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    // A program killed by a signal answers -1 too, so callers that compare with 0 treat it as a
    // failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// readRegularFile with the caller's effective ids. Only the effective ids change: the real and saved
// ids stay root's, so they are taken back right after.
std::optional<std::string> readRegularFileAs(const Caller& caller, const std::string& path, std::uint64_t maximum,
                                             std::string* error)
{
    // The first getgroups call only counts. The list is saved because the switch below replaces
    // the supplementary groups, and restore needs them back.
    std::vector<gid_t> groups(size_t(std::max(getgroups(0, nullptr), 0)));
    if (getgroups(int(groups.size()), groups.data()) != int(groups.size())) {
        *error = std::string("cannot read this process's groups: ") + std::strerror(errno);
        return std::nullopt;
    }
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    // The user id comes back first, since changing the groups needs root's rights again. This is
    // the reverse of the order in which they were given up.
    auto restore = [&] {
        // Carrying on with the caller's ids, or half of them, is never an option.
        if (seteuid(uid) != 0 || setegid(gid) != 0 || setgroups(groups.size(), groups.data()) != 0)
            std::abort();
    };
    std::optional<std::string> bytes;
    // Groups go first and the user id last: once the effective user is the caller, the process may
    // no longer change its groups. The caller's main group is the only supplementary one kept, so
    // a file readable just through another of the caller's groups is refused.
    if (setgroups(1, &caller.gid) != 0 || setegid(caller.gid) != 0 || seteuid(caller.uid) != 0)
        *error = std::string("cannot take the caller's rights: ") + std::strerror(errno);
    else
        bytes = readRegularFile(path, maximum, error);
    // Runs after a failed switch as well, because one or two of the three calls may already have
    // taken effect.
    restore();
    return bytes;
}

// What identifies a program for an update. The name is also the folder name searched for in the
// archive, and build is empty when the version does not begin with a number.
struct ProgramInfo {
    std::string name;
    std::optional<long long> build;
};

std::optional<ProgramInfo> readProgramInfo(const std::string& programFolder, std::string* error)
{
    const std::string path = programFolder + "/resources/Info.plist";
    const std::optional<std::string> bytes = readRegularFile(path, kMaxInfoFileBytes, error);
    if (!bytes)
        return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(bytes->data(), uint32_t(bytes->size()), &raw);
    // root owns the whole tree, and the nodes looked up below are borrowed from it. When parsing
    // fails raw stays null and there is nothing to free.
    std::unique_ptr<void, PlistFree> root(raw);
    if (!raw || plist_get_node_type(raw) != PLIST_DICT) {
        *error = path + " is not a property list";
        return std::nullopt;
    }
    // Accepts a string or an unsigned number, so a build stored as 120 and one stored as "120"
    // read alike. A missing key or another type gives empty text, which installInto refuses as a
    // name.
    auto text = [&](const char* key) -> std::string {
        plist_t node = plist_dict_get_item(raw, key);
        if (node && plist_get_node_type(node) == PLIST_STRING) {
            char* value = nullptr;
            // The library allocates this copy, so it is freed once its text is in result.
            plist_get_string_val(node, &value);
            std::string result = value ? value : "";
            free(value);
            return result;
        }
        if (node && plist_get_node_type(node) == PLIST_UINT) {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            return std::to_string(value);
        }
        return {};
    };
    return ProgramInfo{text("CFBundleName"), leadingInteger(text("CFBundleVersion"))};
}

// The shallowest folder of that name below root (links never followed).
std::string findProgramFolder(const fs::path& root, const std::string& name)
{
    // Searches level by level, up to four levels below root: tree/a/b/c/Name is still found, one
    // folder deeper is not. The name of root itself is not compared.
    std::vector<fs::path> level{root};
    for (int depth = 0; depth < 4 && !level.empty(); ++depth) {
        // Directory order is arbitrary. Sorting a level makes the choice the same each time when
        // two folders on it bear the name.
        std::set<fs::path> sorted;
        std::vector<fs::path> next;
        for (const fs::path& folder : level) {
            std::error_code code;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) {
                if (entry.is_directory(code) && !entry.is_symlink(code))
                    sorted.insert(entry.path());
            }
        }
        for (const fs::path& folder : sorted) {
            if (folder.filename() == name)
                return folder.string();
            next.push_back(folder);
        }
        level = std::move(next);
    }
    return {};
}

Result unpack(ArchiveKind kind, const std::string& archive, const std::string& target, const Limits& limits)
{
    if (kind == ArchiveKind::Zip) {
        // The listing is judged before unzip writes anything. Both listings must succeed, as the
        // names alone do not tell the unpacked size.
        std::string names;
        std::string totals;
        if (runProgram(kUnzip, {"-Z1", archive}, &names) != 0 || runProgram(kUnzip, {"-Zt", archive}, &totals) != 0)
            return {false, "unzip cannot list the archive"};
        if (std::string refusal = checkZipListing(names, totals, limits); !refusal.empty())
            return {false, refusal};
        std::error_code code;
        fs::create_directory(target, code);
        if (code)
            return {false, "cannot make " + target + ": " + code.message()};
        // Without -K and -X unzip keeps neither set-id bits nor owners.
        const int status = runProgram(kUnzip, {"-qq", "-o", "-d", target, archive});
        // Only status 0 counts, so an archive that unzip unpacks with mere warnings (status 1) is
        // refused as well.
        return status == 0 ? Result{true, {}} : Result{false, "unzip ended with status " + std::to_string(status)};
    }
    const int status = runProgram(kUnsquashfs, {"-n", "-q", "-no-xattrs", "-d", target, archive});
    return status == 0 ? Result{true, {}} : Result{false, "unsquashfs ended with status " + std::to_string(status)};
}

Result installInto(const Request& request, const std::string& staging)
{
    std::string error;
    // The installed program sets what the archive must match, so an installation without a
    // readable name cannot be updated this way.
    const std::optional<ProgramInfo> installed = readProgramInfo(request.destination, &error);
    if (!installed || installed->name.empty())
        return {false, "the installed program cannot be told: " + error};
    // Taken from the installed folder before it is replaced, so that an update run by root hands
    // the new files to the same owner.
    swap::Owner owner;
    if (Result r = swap::installationOwner(request.destination, &owner); !r.ok)
        return r;

    // Read once: everything after this works on these bytes only.
    const std::optional<std::string> bytes =
        request.caller ? readRegularFileAs(*request.caller, request.archivePath, request.limits.maximumArchiveBytes, &error)
                       : readRegularFile(request.archivePath, request.limits.maximumArchiveBytes, &error);
    if (!bytes)
        return {false, error};
    // Comes before the kind is looked at and before anything reaches the disk, so unverified bytes
    // do not get to the unpackers.
    if (std::string refusal = verifySignature(*bytes, request.signatureBase64, request.publicKeyPem); !refusal.empty())
        return {false, refusal};
    const ArchiveKind kind = archiveKind(*bytes);
    if (kind == ArchiveKind::Unknown)
        return {false, "the archive is neither a zip file nor a squashfs image"};

    const std::string archive = staging + "/archive";
    // The unpackers need a file, so the verified bytes are written out again instead of passing
    // request.archivePath, whose content may have changed since. O_EXCL insists on a new file.
    const int fd = open(archive.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {false, "cannot write " + archive + ": " + std::strerror(errno)};
    size_t written = 0;
    // write may take only part of the data, so the loop goes on from written. An error leaves
    // written short, which the check after close notices.
    while (written < bytes->size()) {
        const ssize_t n = write(fd, bytes->data() + written, bytes->size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += size_t(n);
    }
    // close stands first so that it runs even after a short write. Its result counts because some
    // file systems report a failed write only then.
    if (close(fd) != 0 || written != bytes->size())
        return {false, "cannot write " + archive};

    const std::string tree = staging + "/tree";
    if (Result r = unpack(kind, archive, tree, request.limits); !r.ok)
        return r;
    std::error_code ignored;
    // Frees the space early. A failure does not matter, since the caller removes the whole staging
    // folder.
    fs::remove(archive, ignored);

    const std::string program = findProgramFolder(tree, installed->name);
    if (program.empty())
        return {false, "the archive holds no folder " + installed->name};
    // The folder name was only a way to find the program; its own Info.plist must confirm the
    // name. The offered build must be strictly greater: with 120 installed, 120 is refused and 121
    // accepted. Only leading integers count, so 1.9 is not newer than 1.2. If the installed build
    // cannot be read, any readable one passes.
    const std::optional<ProgramInfo> offered = readProgramInfo(program, &error);
    if (!offered || offered->name != installed->name || !offered->build
        || (installed->build && *offered->build <= *installed->build))
        return {false, "the archive's program is not a newer " + installed->name + " than the installed one"};

    // Must precede describeTree, since it changes modes and owners and the manifest records both.
    if (Result r = swap::normalizeTree(program, owner); !r.ok)
        return r;
    swap::Manifest checked;
    if (Result r = swap::describeTree(program, &checked); !r.ok)
        return r;
    if (request.beforeLastCheck)
        request.beforeLastCheck(program);
    // The second description must equal the first in paths, modes, owners and contents. A change
    // made in between, by beforeLastCheck for instance, stops the installation.
    swap::Manifest now;
    if (Result r = swap::describeTree(program, &now); !r.ok || now != checked)
        return {false, "the unpacked program changed after it was checked"};
    return swap::putInPlace(program, request.destination, staging);
}

} // namespace

ArchiveKind archiveKind(std::string_view firstBytes)
{
    // Fewer than four bytes match neither mark and give Unknown. So does a zip without entries,
    // which begins with its end record instead.
    if (firstBytes.substr(0, 4) == std::string_view("PK\x03\x04", 4))
        return ArchiveKind::Zip;
    if (firstBytes.substr(0, 4) == "hsqs")
        return ArchiveKind::Squashfs;
    return ArchiveKind::Unknown;
}

ArchiveKind archiveKindOfFile(const std::string& path, std::string* error)
{
    error->clear();
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return ArchiveKind::Unknown;
    }
    struct stat info {};
    char head[4] = {};
    ssize_t n = -1;
    // fstat asks about the descriptor already open, so the type checked belongs to the very file
    // that is read. An empty regular file reads 0 bytes and gives Unknown with error left empty.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        n = read(fd, head, sizeof head);
    else
        *error = path + " is not a regular file";
    close(fd);
    return n > 0 ? archiveKind(std::string_view(head, size_t(n))) : ArchiveKind::Unknown;
}

// Reads " -12b3" as -12: blanks and one sign are skipped, and the first character that is no digit
// ends the number. Text without a digit right after the sign gives nothing, not 0.
std::optional<long long> leadingInteger(std::string_view text)
{
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // Tests before multiplying, as signed overflow is undefined. After 922337203685477580 a 7
        // still fits and gives LLONG_MAX, while an 8 lowers the bound to 922337203685477579 and
        // the text is refused.
        if (value > (LLONG_MAX - (c - '0')) / 10)
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::string checkZipListing(std::string_view namesOneALine, std::string_view totals, const Limits& limits)
{
    // Names are gathered completely before they are judged, because an entry may be listed before
    // the file or link it would be written through. names keeps duplicates, so they count towards
    // maximumEntries.
    std::vector<std::string> names;
    std::set<std::string> files; // entries that are not folders
    for (size_t start = 0; start < namesOneALine.size();) {
        size_t end = namesOneALine.find('\n', start);
        if (end == std::string_view::npos)
            end = namesOneALine.size();
        const std::string name(namesOneALine.substr(start, end - start));
        start = end + 1;
        if (name.empty())
            continue;
        names.push_back(name);
        if (name.back() != '/')
            files.insert(name);
    }
    // Each leading part of a name is looked up in files: with entries "a" and "a/b", the part "a"
    // is found and the archive refused. A slash at the very start ends this loop and is caught by
    // the next check.
    for (const std::string& name : names) {
        // An entry below another entry that is no folder: that one is a link written through.
        for (size_t slash = name.find('/'); slash != std::string::npos && slash > 0; slash = name.find('/', slash + 1)) {
            if (files.count(name.substr(0, slash)))
                return "the archive writes " + name + " through " + name.substr(0, slash);
        }
        if (name.front() == '/' || name.find('\\') != std::string::npos)
            return "the archive holds the absolute or unsafe name " + name;
        // The added slashes let one search find ".." as a whole component at the start, middle or
        // end. "a/.." becomes "/a/../" and is refused, while "a..b" passes.
        const std::string padded = "/" + name + "/";
        if (padded.find("/../") != std::string::npos)
            return "the archive holds the name " + name + ", which leads outside";
    }
    if (names.empty())
        return "the archive is empty";
    if (names.size() > limits.maximumEntries)
        return "the archive holds " + std::to_string(names.size()) + " entries, more than "
            + std::to_string(limits.maximumEntries);
    // "3 files, 1234 bytes uncompressed, 567 bytes compressed:  54.1%"
    static const std::regex sizes(R"(^\s*(\d+) files?, (\d+) bytes? uncompressed)");
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(totals.begin(), totals.end(), match, sizes))
        return "the archive's listing cannot be read";
    // The second group is the uncompressed size, 1234 in the example above. A number too large for
    // long long yields nothing and is refused like one over the limit.
    const std::optional<long long> bytes = leadingInteger(std::string_view(&*match[2].first, size_t(match[2].length())));
    if (!bytes || std::uint64_t(*bytes) > limits.maximumUnpackedBytes)
        return "the archive unpacks to more than " + std::to_string(limits.maximumUnpackedBytes) + " bytes";
    return {};
}

std::string verifySignature(std::string_view bytes, std::string_view signatureBase64, std::string_view publicKeyPem)
{
    const std::string_view text = trimmed(signatureBase64);
    if (text.empty())
        return "The release carries no signature.";
    const std::optional<std::string> signature = decodeBase64(text);
    // An Ed25519 signature is exactly 64 bytes, so a wrong length is reported as a malformed
    // signature and not as a mismatch.
    if (!signature || signature->size() != 64)
        return "The release's signature is not a base64 Ed25519 signature.";
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(publicKeyPem.data(), int(publicKeyPem.size())));
    std::unique_ptr<EVP_PKEY, PkeyFree> key(bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    // The type is checked because PEM can hold other kinds of public key, which the verification
    // below would then use with their own algorithm.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        return "The publisher key is not an Ed25519 public key.";
    static const unsigned char empty = 0;
    std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing, and it takes the message in one
    // call, so the archive must be in memory as a whole. Only 1 means valid; 0 and negative
    // results both count as failure.
    const bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1
        && EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                            bytes.empty() ? &empty : reinterpret_cast<const unsigned char*>(bytes.data()),
                            bytes.size())
            == 1;
    return ok ? std::string() : "The archive's signature does not match the publisher key.";
}

// error must not be null: it carries the message and also decides the result, since text in it at
// the end means the bytes are dropped.
std::optional<std::string> readRegularFile(const std::string& path, std::uint64_t maximum, std::string* error)
{
    error->clear();
    // Not blocking on a pipe, not following a link.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    std::string bytes;
    // Size and type come from the open descriptor, so replacing the file at path afterwards does
    // not affect this read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = path + " is not a regular file";
    } else if (std::uint64_t(info.st_size) > maximum) {
        *error = path + " is larger than " + std::to_string(maximum) + " bytes";
    } else {
        bytes.reserve(size_t(info.st_size));
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                *error = "cannot read " + path + ": " + std::strerror(errno);
            if (n <= 0)
                break;
            bytes.append(buffer, size_t(n));
            // The file may grow after fstat, so the limit is applied to what was really read. At
            // most one buffer, 65536 bytes, goes beyond it before the loop stops.
            if (bytes.size() > maximum) {
                *error = path + " is larger than " + std::to_string(maximum) + " bytes";
                break;
            }
        }
    }
    close(fd);
    if (!error->empty())
        return std::nullopt;
    return bytes;
}

std::string installationKeyPath(const std::string& installation)
{
    return installation + "/resources/update-public-key.pem";
}

std::optional<std::string> readInstallationKey(const std::string& installation, std::string* error)
{
    // The owner decides whose write access is acceptable in the loop below.
    swap::Owner owner;
    if (Result r = swap::installationOwner(installation, &owner); !r.ok) {
        *error = r.error;
        return std::nullopt;
    }
    const std::string key = installationKeyPath(installation);
    // The folders count as well as the key: whoever may write to one of them could put another key
    // in place. lstat shows a link itself, so a link at one of these three paths is refused and
    // not followed.
    for (const std::string& path : {installation, installation + "/resources", key}) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) {
            *error = "cannot examine " + path + ": " + std::strerror(errno);
            return std::nullopt;
        }
        if (S_ISLNK(info.st_mode) || swap::othersMayChange(info, owner.uid)) {
            *error = path + " may be changed by other users";
            return std::nullopt;
        }
    }
    return readRegularFile(key, kMaxKeyFileBytes, error);
}

swap::Result installSignedArchive(const Request& request)
{
    // An absolute path means the same file whatever the current folder is. Checked before anything
    // is created, so a refused request leaves nothing behind.
    if (request.destination.empty() || request.destination.front() != '/' || request.archivePath.empty()
        || request.archivePath.front() != '/')
        return {false, "paths must be absolute"};
    if (request.publicKeyPem.empty() || request.publicKeyPem.size() > kMaxKeyFileBytes)
        return {false, "no usable publisher key"};
    std::string staging;
    if (Result r = swap::makeStagingFolder(request.destination, &staging); !r.ok)
        return r;
    // The outcome is settled before cleaning up, so a failed removal does not turn a finished
    // installation into an error. After success staging holds the old program folder, which goes
    // with it.
    Result result = installInto(request, staging);
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    return result;
}

} // namespace bw::updater::install
