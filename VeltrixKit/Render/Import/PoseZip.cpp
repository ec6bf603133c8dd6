// Zips read in-process: the central directory is listed and checked before
// anything is written, only the few files a pose can use are unpacked, by our
// own writer into a folder of our own, and never more bytes of an entry than
// it declares (the sizes the budget counted).

#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Render/Import/PoseImporter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

using poseimport::refuse;

// zip_discard closes without writing anything back, and as a deleter it also runs when a refusal
// leaves the function early.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ZipCloser>;

// Covers early exits; extract normally releases the pointer to see what zip_fclose returns.
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

Archive openZip(const fs::path& zip, const std::string& z) {
    int error = 0;
    zip_t* archive = zip_open(zip.c_str(), ZIP_RDONLY, &error);
    if (!archive) refuse(z + " isn't a zip that can be read.");
    return Archive(archive);
}

// The Unix file type an entry declares, when it declares one.
std::optional<mode_t> unixType(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return std::nullopt;
    // The upper attribute bits hold a Unix mode only when the entry says it was made on Unix.
    if (system != ZIP_OPSYS_UNIX) return std::nullopt;
    // The mode sits in the high 16 bits: 0xA1FF0000 shifts to 0xA1FF, and the mask leaves 0xA000,
    // a symbolic link.
    const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
    return type == 0 ? std::nullopt : std::optional<mode_t>(type);
}

// A folder made by us: created when missing, refused when something else is there.
bool ownFolder(int parent, const std::string& name, int& out) {
    // An existing name is fine at this point, since entries share folders; the open below then
    // fails unless it is a real folder and not a link.
    if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) return false;
    out = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return out >= 0;
}

// Writes one entry below `root` (already checked to stay inside): folders
// made by us, the file created exclusively, no link followed. At most
// `declared` bytes are written; an entry yielding more, or failing its read
// or checksum, fails the whole zip.
bool extract(zip_t* archive, zip_uint64_t index, const std::string& entry, std::int64_t declared, int root) {
    std::vector<std::string> path;
    for (const std::string_view part : pathPieces(entry)) {
        // Dropping "." and empty pieces lets "./a/pose.json" and "a/pose.json" reach the same
        // place.
        if (!part.empty() && part != ".") path.emplace_back(part);
    }
    if (path.empty()) return false;
    // The loop closes each folder as it steps down; a duplicate leaves the caller's `root` open
    // for the next entry.
    int folder = ::dup(root);
    if (folder < 0) return false;
    // All pieces but the last are folders. Each is opened relative to the one before, and the
    // parent is closed before the result is tested, so a failure leaks no descriptor.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        int next = -1;
        const bool made = ownFolder(folder, path[i], next);
        ::close(folder);
        if (!made) return false;
        folder = next;
    }
    // O_EXCL makes a second entry with the same path fail the zip instead of overwriting the
    // first.
    const int out = ::openat(folder, path.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    ::close(folder);
    if (out < 0) return false;
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive, index, 0));
    bool fine = file != nullptr;
    std::int64_t written = 0;
    char buffer[65536];
    while (fine) {
        const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
        if (got < 0) fine = false;
        if (got <= 0) break;
        // Tested before writing, so excess bytes don't reach the disk: with 100 declared and 120
        // read, nothing of that block is written.
        if (written + got > declared) {
            fine = false;
            break;
        }
        // write may take fewer bytes than asked, so the rest is offered again from `done`; no
        // progress counts as failure.
        for (zip_int64_t done = 0; done < got && fine;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<std::size_t>(got - done));
            if (put <= 0) fine = false;
            done += put > 0 ? put : 0;
        }
        written += got;
    }
    // Too few bytes fail as well: 80 read of 100 declared is a broken entry.
    if (fine && written != declared) fine = false;
    // release() hands the file over, so the deleter doesn't close it a second time.
    if (file && zip_fclose(file.release()) != 0) fine = false;
    // Closing can report a write error that surfaced late.
    if (::close(out) != 0) fine = false;
    return fine;
}

}  // namespace

// Lists the files worth unpacking and the declared size of the whole zip, writing nothing. Names
// and sizes are checked for all entries before the filter, so a bad one refuses the zip even if it
// would have been ignored.
PoseImporter::Entries PoseImporter::wantedEntries(const fs::path& zip) const {
    const std::string z = zip.filename().string();
    const Archive archive = openZip(zip, z);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0) refuse(z + " isn't a zip that can be read.");
    if (count > maximumZipEntries) refuse(z + " holds too many files to be a pose.");

    // A name's position here equals its entry index in the zip; the loops below use it to ask for
    // types.
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!name) refuse(z + " isn't a zip that can be read.");
        names.emplace_back(name);
    }
    for (const std::string& name : names) {
        // Zips made elsewhere may hold "./" and a folder's own "name/" entry;
        // a backslash is a separator to some unzippers.
        const bool leaves = !staysBelow(name, DotPieces::skip) || (!name.empty() && name.front() == '\\') ||
                            name.find("\\..") != std::string::npos;
        if (leaves) refuse(z + " has a file that would land outside its folder (" + name + ").");
    }
    Entries out;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t info;
        zip_stat_init(&info);
        // libzip fills in only the fields flagged in `valid`, so `size` means nothing without its
        // flag.
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &info) != 0 ||
            !(info.valid & ZIP_STAT_SIZE)) {
            refuse(z + " isn't a zip that can be read.");
        }
        // Compared unsigned, before the cast, so a huge size can't turn negative and lower the
        // total.
        if (info.size > static_cast<zip_uint64_t>(maximumSize)) refuse(z + " is too big to be a pose.");
        out.size += static_cast<std::int64_t>(info.size);
    }
    if (out.size > maximumSize) refuse(z + " is too big to be a pose.");

    std::vector<zip_uint64_t> indices;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::vector<std::string_view> pieces = pathPieces(names[i]);
        // Three pieces are two folders and a file, such as "set/black/template.json", which
        // matches the depth poseFolders searches.
        if (pieces.size() > 3 || std::find(pieces.begin(), pieces.end(), "__MACOSX") != pieces.end()) continue;
        if (std::find(archiveFiles.begin(), archiveFiles.end(), pieces.back()) == archiveFiles.end()) continue;
        out.wanted.push_back(names[i]);
        indices.push_back(i);
    }
    if (out.wanted.empty()) refuse(z + " has no pose.json or frame template, so it isn't a pose.");
    for (std::size_t k = 0; k < out.wanted.size(); ++k) {
        const std::string& name = out.wanted[k];
        const bool wildcard = name.front() == '-' || name.find_first_of("*?[]\\") != std::string::npos;
        const auto type = unixType(archive.get(), indices[k]);
        // An entry with no declared type passes; one that declares a type must be a regular file.
        if (wildcard || (type && *type != S_IFREG)) refuse(z + " has file names Veltrix can't unpack safely.");
    }
    // No link is made, so one elsewhere would be left out without a word: a
    // link to a folder of poses would import nothing from it.
    for (std::size_t i = 0; i < names.size(); ++i) {
        // An empty optional doesn't equal a value, so entries without a Unix type aren't taken for
        // links.
        if (unixType(archive.get(), i) == static_cast<mode_t>(S_IFLNK))
            refuse(z + " has a symbolic link (" + names[i] + "), which Veltrix doesn't follow.");
    }
    return out;
}

// Checks the file size, the listing and the import's shared budget, in that order, before it
// creates a folder. Then it unpacks and adds one job per pose folder found.
void PoseImporter::collectZip(const fs::path& zip, std::vector<Job>& jobs, PoseStaging& staging) const {
    const std::string z = zip.filename().string();
    std::error_code error;
    const auto fileSize = fs::file_size(zip, error);
    // An error reading the size isn't reported here; opening the zip comes next and has its own
    // refusal.
    if (!error && fileSize > static_cast<std::uintmax_t>(maximumSize)) refuse(z + " is too big to be a pose.");
    const Entries entries = wantedEntries(zip);
    // Reserves the declared size of all entries, not just the wanted ones.
    if (!staging.reserve(entries.size, unpackBudget)) {
        refuse(z + " wasn't unpacked: this import's zips already unpack to the most one import takes.");
    }

    const fs::path unpacked = staging.folder() / ("unpacked-" + freshUUID());
    fs::create_directories(unpacked);
    // Clears the partly filled folder before refusing, so a failed zip leaves no pieces in
    // staging.
    auto fail = [&](const std::string& message) {
        std::error_code ignored;
        fs::remove_all(unpacked, ignored);
        refuse(message);
    };
    {
        const Archive archive = openZip(zip, z);
        const int root = ::open(unpacked.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        bool fine = root >= 0;
        for (const std::string& name : entries.wanted) {
            if (!fine) break;
            // The archive was opened anew, so each entry is found again by name.
            const zip_int64_t index = zip_name_locate(archive.get(), name.c_str(), ZIP_FL_ENC_GUESS);
            zip_stat_t info;
            zip_stat_init(&info);
            fine = index >= 0 && zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &info) == 0 &&
                   extract(archive.get(), static_cast<zip_uint64_t>(index), name, static_cast<std::int64_t>(info.size),
                           root);
        }
        // Closed before a possible fail, which leaves the function.
        if (root >= 0) ::close(root);
        if (!fine) fail(z + " couldn't be unzipped.");
    }
    const std::vector<fs::path> folders = poseFolders(unpacked);
    // Still possible after unpacking, because wantedEntries goes by archiveFiles while poseFolders
    // needs one of the two JSON files.
    if (folders.empty()) fail(z + " has no pose.json or frame template, so it isn't a pose.");
    for (const fs::path& folder : folders) {
        const bool bundle = fs::exists(fs::symlink_status(folder / "pose.json", error));
        const bool top = folder == unpacked;
        // The unpacking folder has a generated name, so a pose at the top is called after the zip
        // instead.
        const std::string label = top ? z : folder.filename().string();
        const std::string name = cleanedName(top ? zip.stem().string() : folder.filename().string());
        jobs.push_back(
            {bundle ? PoseCandidate::Kind::bundle : PoseCandidate::Kind::frameRepo, zip, folder, label, name});
    }
}

// Finds the topmost folders with pose.json or template.json, down to two levels below `unpacked`;
// nothing inside a match is searched.
std::vector<fs::path> PoseImporter::poseFolders(const fs::path& unpacked) {
    std::vector<fs::path> out;
    std::function<void(const fs::path&, int)> look = [&](const fs::path& folder, int depth) {
        std::error_code error;
        if (fs::exists(fs::symlink_status(folder / "pose.json", error)) ||
            fs::exists(fs::symlink_status(folder / "template.json", error))) {
            out.push_back(folder);
            return;
        }
        if (depth >= 2) return;
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (!name.empty() && name.front() != '.') entries.push_back(it->path());
        }
        // Directory order is unspecified; sorting gives the same zip the same order of jobs.
        std::sort(entries.begin(), entries.end());
        for (const fs::path& entry : entries) {
            if (entry.filename() == "__MACOSX") continue;
            struct stat info {};
            if (::lstat(entry.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
            look(entry, depth + 1);
        }
    };
    look(unpacked, 0);
    return out;
}

}  // namespace veltrix
