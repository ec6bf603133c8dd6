#include "VeltrixKit/Records/RenameJournal.h"

#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void failMove(const fs::path& from, const fs::path& to, int error) {
    const std::string text = "Could not move " + from.string() + " to " + to.string() + ": " + std::strerror(error);
    const std::error_code code(error, std::generic_category());
    if (error == EEXIST || error == ENOTEMPTY) throw NameTaken(text, code);
    throw RecordFileError(text, code);
}

// The journal by its name in the project folder: the sentences go to the
// user, who knows the folder; its whole path is the caller's to add.
std::string movedAway(const fs::path& log) { return log.filename().string() + " is moved out of the project folder."; }

constexpr std::string_view logHeader = "veltrix save journal";
constexpr std::string_view asidePrefix = ".lumeno-aside-";
constexpr std::string_view backupPrefix = ".lumeno-before-";

// Log fields are separated by tabs and lines; a path may hold either.
std::string escaped(std::string_view text) {
    if (text.find_first_of("%\t\n\r") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '%': out += "%25"; break;
        case '\t': out += "%09"; break;
        case '\n': out += "%0A"; break;
        case '\r': out += "%0D"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<std::string> unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const std::string_view code = text.substr(i + 1, 2);
        if (code == "25")
            out += '%';
        else if (code == "09")
            out += '\t';
        else if (code == "0A")
            out += '\n';
        else if (code == "0D")
            out += '\r';
        else
            return std::nullopt;
        i += 2;
    }
    return out;
}

// The part of `path` after `root` and a slash, when it lies there by its text.
std::optional<std::string_view> under(const fs::path& root, const fs::path& path) {
    const std::string_view base = root.native();
    const std::string_view text = path.native();
    if (base.empty() || text.size() <= base.size() + 1 || !text.starts_with(base)) return std::nullopt;
    std::size_t rest = base.size();
    if (base.back() != '/') {
        if (text[rest] != '/') return std::nullopt;
        ++rest;
    }
    // A rest that starts with a slash is a whole path to renameat, which
    // would then leave the folder: "root//a" means root/a, not /a.
    if (text[rest] == '/') return std::nullopt;
    return text.substr(rest);
}

fs::path normal(const fs::path& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

// A hidden item the save made beside `item`, by its name.
bool besideWithPrefix(const fs::path& hidden, const fs::path& item, std::string_view prefix) {
    return hidden.parent_path() == item.parent_path() && hidden.filename().string().starts_with(prefix);
}

}  // namespace

std::string uniqueName(std::string_view prefix) { return std::string(prefix) + freshUUID(); }

bool sameFile(const fs::path& a, const fs::path& b) {
    struct stat first {};
    struct stat second {};
    if (::lstat(a.c_str(), &first) != 0 || ::lstat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

void RenameFileSystem::rename(const fs::path& from, const fs::path& to) {
    int folder = AT_FDCWD;
    const char* source = from.c_str();
    const char* target = to.c_str();
    if (beneathDescriptor_ >= 0) {
        const auto sourceInside = under(beneathFolder_, from);
        const auto targetInside = under(beneathFolder_, to);
        // The rests end their paths, so they end in a NUL as well.
        if (sourceInside && targetInside) {
            folder = beneathDescriptor_;
            source = sourceInside->data();
            target = targetInside->data();
        }
    }
    // A plain rename(2) would silently replace a file, or an empty folder,
    // that another set or frame owns.
    if (::renameat2(folder, source, folder, target, RENAME_NOREPLACE) == 0) return;
    if (errno != EINVAL && errno != ENOSYS) failMove(from, to, errno);
    // A file system without the flag: test first, then move.
    struct stat existing {};
    if (::fstatat(folder, target, &existing, AT_SYMLINK_NOFOLLOW) == 0) failMove(from, to, EEXIST);
    if (::renameat(folder, source, folder, target) != 0) failMove(from, to, errno);
}

RenameFileSystem::Beneath::Beneath(RenameFileSystem& files, const fs::path& folder)
    : files_(files), formerDescriptor_(files.beneathDescriptor_), formerFolder_(std::move(files.beneathFolder_)) {
    files.beneathFolder_ = folder;
    files.beneathDescriptor_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

RenameFileSystem::Beneath::~Beneath() {
    if (files_.beneathDescriptor_ >= 0) ::close(files_.beneathDescriptor_);
    files_.beneathDescriptor_ = formerDescriptor_;
    files_.beneathFolder_ = std::move(formerFolder_);
}

void RenameFileSystem::createFolders(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw RecordFileError("Could not create the folder " + folder.string() + ": " + ec.message(), ec);
}

void RenameFileSystem::write(const fs::path& file, const QByteArray& bytes) { writeAtomically(file, bytes); }

void RenameFileSystem::remove(const fs::path& item) {
    std::error_code ec;
    fs::remove_all(item, ec);
    if (ec) throw RecordFileError("Could not delete " + item.string() + ": " + ec.message(), ec);
}

void RenameFileSystem::copy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec))) failMove(from, to, EEXIST);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!ec) return;
    std::error_code ignored;
    fs::remove_all(to, ignored);
    throw RecordFileError("Could not copy " + from.string() + " to " + to.string() + ": " + ec.message(), ec);
}

std::optional<fs::path> RenameFileSystem::trash(const fs::path& item) {
    // Qt's Trash lands in the working folder when the user's data folder is
    // missing, so it is made first.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QString inTrash;
    if (data.isEmpty() || !QDir().mkpath(data) || !QFile::moveToTrash(QString::fromStdString(item.string()), &inTrash))
        throw RecordFileError("Could not move " + item.string() + " to the Trash");
    if (inTrash.isEmpty()) return std::nullopt;
    return fs::path(inTrash.toStdString());
}

void RenameFileSystem::move(const fs::path& from, const fs::path& to) {
    if (from == to || !sameFile(from, to)) {
        rename(from, to);
        return;
    }
    const fs::path step = from.parent_path() / uniqueName(".lumeno-rename-");
    rename(from, step);
    try {
        rename(step, to);
    } catch (...) {
        // Under the hidden name neither spelling would find the item.
        try {
            rename(step, from);
        } catch (...) {}
        throw;
    }
}

void RenameFileSystem::link(const fs::path& from, const fs::path& to, const QByteArray& bytes) {
    if (::link(from.c_str(), to.c_str()) == 0) return;
    if (errno == EEXIST) failMove(from, to, errno);
    write(to, bytes);
}

// The journal's file: created afresh and locked for one save; every line
// is one step, written before the step is taken.
class RenameJournal::Log {
public:
    Log(const fs::path& file, const fs::path& folder, const fs::path& outputRoot)
        : file_(file), folder_(normal(folder)), outputRoot_(normal(outputRoot)) {
        // Made whole and locked under a name of its own, then given the log's
        // name, which never replaces a log an earlier save left behind.
        const fs::path making = file.parent_path() / uniqueName(".lumeno-save-journal-");
        descriptor_ = ::open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (descriptor_ < 0) fail(errno);
        const auto done = [&] {
            std::error_code ignored;
            fs::remove(making, ignored);
        };
        try {
            if (flockRetrying(descriptor_, LOCK_EX) != 0) fail(errno);
            const auto inProject = under(folder_, outputRoot_);
            append(std::string(logHeader) + "\t" + escaped(inProject ? *inProject : outputRoot_.native()) + "\n");
            if (::link(making.c_str(), file.c_str()) != 0) {
                if (errno != EEXIST) fail(errno);
                throw RecordFileError(
                    "An earlier save of this project was cut short and its files aren't put back "
                    "yet; open the project again first.");
            }
        } catch (...) {
            done();
            unlockAndClose(descriptor_);
            descriptor_ = -1;
            throw;
        }
        done();
    }
    ~Log() {
        if (descriptor_ >= 0) unlockAndClose(descriptor_);
    }
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // "o:" under the output root, "p:" under the project folder, "a:" elsewhere.
    std::string noted(const fs::path& path) const {
        if (path.empty()) return "-";
        // By the text first: the callers join their paths to the same roots.
        if (auto text = relative(path)) return *text;
        if (auto text = relative(normal(path))) return *text;
        return "a:" + escaped(path.native());
    }

    // Beside the output folder's locks for its files, else the project folder.
    fs::path backupFolder(const fs::path& file) const {
        return under(outputRoot_, file) || under(outputRoot_, normal(file)) ? outputRoot_ / ".lumeno" : folder_;
    }

    void append(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t wrote = ::write(descriptor_, text.data() + done, text.size() - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) fail(errno);
            done += static_cast<std::size_t>(wrote);
        }
    }

    void remove() {
        std::error_code ignored;
        fs::remove(file_, ignored);
    }

private:
    std::optional<std::string> relative(const fs::path& path) const {
        if (auto rest = under(outputRoot_, path)) return "o:" + escaped(*rest);
        if (auto rest = under(folder_, path)) return "p:" + escaped(*rest);
        return std::nullopt;
    }

    [[noreturn]] void fail(int error) {
        throw RecordFileError("Could not write the save journal " + file_.string() + ": " + std::strerror(error),
                              std::error_code(error, std::generic_category()));
    }

    fs::path file_;
    fs::path folder_;
    fs::path outputRoot_;
    int descriptor_ = -1;
};

RenameJournal::RenameJournal(std::shared_ptr<RenameFileSystem> files) : files_(std::move(files)) {}

// Releasing the journal leaves its log behind, as a killed save would.
RenameJournal::~RenameJournal() = default;

void RenameJournal::keepLog(const fs::path& log, const fs::path& folder, const fs::path& outputRoot) {
    logPlace_ = LogPlace{log, folder, outputRoot};
}

RenameJournal::Log* RenameJournal::log() {
    if (!logPlace_) return nullptr;
    if (!log_) log_ = std::make_unique<Log>(logPlace_->file, logPlace_->folder, logPlace_->outputRoot);
    return log_.get();
}

void RenameJournal::note(std::string_view kind, const fs::path& first, const fs::path& second) {
    if (Log* log = this->log())
        log->append(std::string(kind) + "\t" + log->noted(first) + "\t" + log->noted(second) + "\n");
}

void RenameJournal::moving(const Moves& moves) {
    if (moves.empty()) return;
    undo_.reserve(undo_.size() + moves.size());
    Log* log = this->log();
    if (!log) return;
    std::string lines;
    for (const auto& [source, target] : moves)
        lines += "move\t" + log->noted(source) + "\t" + log->noted(target) + "\n";
    log->append(lines);
}

void RenameJournal::move(const fs::path& source, const fs::path& target) {
    if (source == target || !sameFile(source, target)) {
        note("move", source, target);
        files_->rename(source, target);
        moved(source, target);
        return;
    }
    const fs::path step = source.parent_path() / uniqueName(".lumeno-rename-");
    note("move", source, step);
    files_->rename(source, step);
    moved(source, step);
    note("move", step, target);
    files_->rename(step, target);
    moved(step, target);
}

void RenameJournal::moved(std::filesystem::path source, std::filesystem::path target) {
    undo_.emplace_back(MoveBack{std::move(source), std::move(target)});
}

void RenameJournal::wrote(const QByteArray& contents, const fs::path& file) {
    std::optional<QByteArray> former;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(file, ec))) former = readWholeFile(file);
    files_->createFolders(file.parent_path());
    if (Log* log = this->log()) {
        // The former bytes stay on disk under a hidden name until the save
        // ends, in a folder no step moves.
        const fs::path backup =
            former ? log->backupFolder(file) / (uniqueName(backupPrefix) + "-" + file.filename().string()) : fs::path{};
        note("write", file, backup);
        if (former) {
            files_->createFolders(backup.parent_path());
            files_->link(file, backup, *former);
            backups_.push_back(backup);
        }
    }
    files_->write(file, contents);
    undo_.push_back([files = files_, file, former] {
        if (former) {
            files->write(file, *former);
        } else {
            files->remove(file);
        }
    });
}

void RenameJournal::setAside(const fs::path& item) {
    const fs::path aside = item.parent_path() / (uniqueName(asidePrefix) + "-" + item.filename().string());
    note("aside", item, aside);
    files_->rename(item, aside);
    asides_.push_back(aside);
    undo_.push_back([files = files_, aside, item] { files->rename(aside, item); });
}

void RenameJournal::record(Undo undo) { undo_.push_back(std::move(undo)); }

void RenameJournal::rollBack() {
    // Newest first: a newcomer leaves a name before the item set aside from it returns.
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
        try {
            if (const auto* back = std::get_if<MoveBack>(&*it)) {
                files_->move(back->target, back->source);
            } else {
                std::get<Undo> (*it)();
            }
        } catch (...) {}
    }
    finish();
}

void RenameJournal::commit() {
    // Past this line a killed save is finished, not undone. Without it the
    // log goes at once: a committed save is never undone later.
    if (log_) {
        try {
            log_->append("commit\t-\t-\n");
        } catch (const RecordFileError&) {
            log_->remove();
            log_.reset();
        }
    }
    for (const fs::path& aside : asides_) {
        try {
            files_->remove(aside);
        } catch (...) {}
    }
    finish();
}

void RenameJournal::finish() {
    for (const fs::path& backup : backups_) {
        std::error_code ignored;
        fs::remove(backup, ignored);
    }
    if (log_) log_->remove();
    log_.reset();
    logPlace_.reset();
    undo_.clear();
    asides_.clear();
    backups_.clear();
}

namespace {

struct Step {
    std::string kind;
    std::optional<fs::path> first;   // none: a place the recovery may not touch
    std::optional<fs::path> second;  // empty path: "-"
};

using Recovery = RenameJournal::Recovery;
using Outcome = Recovery::Outcome;

Recovery keptBecause(std::string sentence) { return Recovery{Outcome::kept, std::move(sentence), {}}; }

// A log opened, held under its lock and read whole.
struct HeldLog {
    int descriptor = -1;
    std::string text;
};

// No log, one that is no regular file, or a live save's: answered without
// reading it. Else the log, held until the recovery ends.
std::variant<HeldLog, Recovery> holdLog(const fs::path& log) {
    // O_NONBLOCK: a FIFO in the log's place must not hang the open, nor be read.
    const int descriptor = ::open(log.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT) return Recovery{};
        return keptBecause("A save of this project was interrupted, and its journal can't be opened: " +
                           std::string(std::strerror(errno)) + ".");
    }
    struct stat opened {};
    struct stat named {};
    if (::fstat(descriptor, &opened) == 0 && !S_ISREG(opened.st_mode)) {
        ::close(descriptor);
        return keptBecause(
            "A save of this project was interrupted, and its journal isn't a regular file, so nothing was put "
            "back; the project saves again once " +
            movedAway(log));
    }
    // A live save holds the lock; a log removed or replaced meanwhile is not ours to judge.
    if (flockRetrying(descriptor, LOCK_EX | LOCK_NB) != 0 || ::fstat(descriptor, &opened) != 0 ||
        ::lstat(log.c_str(), &named) != 0 || opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
        ::close(descriptor);
        return Recovery{};
    }
    HeldLog held{descriptor, {}};
    char buffer[65536];
    for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        held.text.append(buffer, static_cast<std::size_t>(got));
    }
    return held;
}

std::vector<std::string_view> tabFields(std::string_view line) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return out;
        start = tab + 1;
    }
}

// The steps of a whole log, with the project and output folders they are noted against.
struct ReadLog {
    fs::path root;
    fs::path output;
    std::vector<Step> steps;
    bool committed = false;
};

// A noted place: none when it is malformed; an empty optional for a place
// the recovery may not touch.
std::optional<std::optional<fs::path>> notedPlace(std::string_view field, const ReadLog& read) {
    if (field == "-") return std::optional<fs::path>(fs::path{});
    const auto rest = field.size() >= 2 && field[1] == ':' ? unescaped(field.substr(2)) : std::nullopt;
    if (!rest) return std::nullopt;
    if (field[0] == 'o') return std::optional<fs::path>(pathBelow(read.output, *rest));
    if (field[0] == 'p') return std::optional<fs::path>(pathBelow(read.root, *rest));
    if (field[0] == 'a') return std::optional<fs::path>();
    return std::nullopt;
}

// The log read, or why it can't be used.
std::variant<ReadLog, std::string> readLog(const std::string& text, const fs::path& folder,
                                           const std::vector<fs::path>& outputRoots) {
    const std::string unreadable = "its journal can't be read";
    ReadLog read;
    read.root = normal(folder);
    // Only whole lines: the one being written when the save died had not begun.
    std::vector<std::string_view> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(std::string_view(text).substr(start, end - start));
    // Every log has its header line before it gets its name: one without it
    // is no log this program wrote whole, and is kept like any other it can't use.
    if (lines.empty()) return unreadable;
    const auto header = tabFields(lines.front());
    const auto savedOutput = header.size() == 2 ? unescaped(header[1]) : std::nullopt;
    if (header[0] != logHeader || !savedOutput) return unreadable;
    read.output =
        (fs::path(*savedOutput).is_absolute() ? fs::path(*savedOutput) : read.root / *savedOutput).lexically_normal();
    const bool known = std::any_of(outputRoots.begin(), outputRoots.end(),
                                   [&](const fs::path& candidate) { return normal(candidate) == read.output; });
    if (!known) return std::string("its output folder is no longer the project's");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto parts = tabFields(lines[i]);
        if (parts.size() != 3) return unreadable;
        if (parts[0] == "commit") {
            read.committed = true;
            continue;
        }
        if (parts[0] != "move" && parts[0] != "write" && parts[0] != "aside") return unreadable;
        const auto first = notedPlace(parts[1], read);
        const auto second = notedPlace(parts[2], read);
        if (!first || !second) return unreadable;
        read.steps.push_back({std::string(parts[0]), *first, *second});
    }
    return read;
}

// Takes a read log's steps back, or finishes them, noting what failed and
// what the user gets back.
class Replay {
public:
    explicit Replay(const ReadLog& read) : read_(read) {}

    // A committed save: its set-aside items and former bytes go.
    void finishCommitted() {
        for (const Step& step : read_.steps) {
            if ((step.kind == "aside" && hidden(step, asidePrefix)) ||
                (step.kind == "write" && hidden(step, backupPrefix)))
                attempt([&] {
                    if (entryExists(*step.second)) files_.remove(*step.second);
                });
        }
    }

    // Any other: newest first; an item set aside returns once every
    // newcomer has left its name.
    void undoInterrupted() {
        for (auto it = read_.steps.rbegin(); it != read_.steps.rend(); ++it) {
            if (it->kind == "move") undoMove(*it);
            if (it->kind == "write") undoWrite(*it);
        }
        for (auto it = read_.steps.rbegin(); it != read_.steps.rend(); ++it) {
            if (it->kind != "aside" || !hidden(*it, asidePrefix)) continue;
            if (entryExists(*it->second) && !entryExists(*it->first) &&
                attempt([&] { files_.rename(*it->second, *it->first); }))
                tell(*it->first);
        }
    }

    bool failed() const { return failed_; }
    std::vector<std::string> putBack() const { return {putBack_.begin(), putBack_.end()}; }

private:
    void undoMove(const Step& step) {
        if (!step.first || !step.second || step.second->empty()) return;
        const fs::path& source = *step.first;
        const fs::path& target = *step.second;
        if (entryExists(target) && (!entryExists(source) || sameFile(source, target)) &&
            attempt([&] { files_.move(target, source); }))
            tell(source);
    }

    void undoWrite(const Step& step) {
        if (!hidden(step, backupPrefix) || !entryExists(*step.second)) return;
        // Still the file itself when the save died before writing it.
        const bool unwritten = sameFile(*step.second, *step.first);
        if ((unwritten ? ::unlink(step.second->c_str()) : ::rename(step.second->c_str(), step.first->c_str())) != 0)
            failed_ = true;
        else if (!unwritten)
            tell(*step.first);
    }

    template <typename Action>
    bool attempt(const Action& action) {
        try {
            action();
            return true;
        } catch (...) {
            failed_ = true;
            return false;
        }
    }

    // The save's own hidden item for a step: beside its item, or among the backups.
    bool hidden(const Step& step, std::string_view prefix) const {
        if (!step.first || !step.second || step.second->empty()) return false;
        if (prefix == asidePrefix) return besideWithPrefix(*step.second, *step.first, prefix);
        const fs::path folderOf = step.second->parent_path();
        return (folderOf == read_.output / ".lumeno" || folderOf == read_.root) &&
               step.second->filename().string().starts_with(prefix);
    }

    // What a step put back, as the project names it; the save's own hidden
    // names are steps on the way, not the user's items.
    void tell(const fs::path& place) {
        std::optional<fs::path> shown;
        if (const auto rest = under(read_.output, place)) {
            const fs::path top = *fs::path(*rest).begin();
            const auto inProject = under(read_.root, read_.output);
            shown = (inProject ? fs::path(*inProject) : read_.output) / top;
            if (top.string().starts_with('.') || top.string().find("veltrix-rename-") != std::string::npos)
                shown.reset();
        } else if (const auto rest = under(read_.root, place)) {
            shown = fs::path(*rest);
            for (const fs::path& part : *shown)
                if (part.string().starts_with('.')) shown.reset();
        }
        if (shown) putBack_.insert(shown->string());
    }

    const ReadLog& read_;
    RenameFileSystem files_;
    bool failed_ = false;
    std::set<std::string> putBack_;
};

}  // namespace

std::optional<std::string> RenameJournal::recover(const fs::path& log, const fs::path& folder,
                                                  const std::vector<fs::path>& outputRoots) {
    return recovered(log, folder, outputRoots).problem;
}

RenameJournal::Recovery RenameJournal::recovered(const fs::path& log, const fs::path& folder,
                                                 const std::vector<fs::path>& outputRoots) {
    auto held = holdLog(log);
    if (auto* answered = std::get_if<Recovery>(&held)) return *answered;
    const int descriptor = std::get<HeldLog>(held).descriptor;
    const auto read = readLog(std::get<HeldLog>(held).text, folder, outputRoots);
    if (const auto* why = std::get_if<std::string>(&read)) {
        unlockAndClose(descriptor);
        return keptBecause("A save of this project was interrupted, and " + *why +
                           ", so nothing was put back; the project saves again once " + movedAway(log));
    }
    const ReadLog& steps = std::get<ReadLog>(read);
    Replay replay(steps);
    if (steps.committed)
        replay.finishCommitted();
    else
        replay.undoInterrupted();
    if (replay.failed()) {
        unlockAndClose(descriptor);
        return keptBecause(
            "A save of this project was interrupted, and some of its files could not be put back; opening "
            "the project again tries once more.");
    }
    std::error_code ignored;
    fs::remove(log, ignored);
    unlockAndClose(descriptor);
    if (steps.committed) return {Outcome::finished, std::nullopt, {}};
    return {Outcome::undone, std::nullopt, replay.putBack()};
}

}  // namespace veltrix
