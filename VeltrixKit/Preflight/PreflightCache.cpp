/*
 * Keeps what was derived from capture files (status-bar strips, findings of screen trees,
 * translation leaks) in one binary file per set, so that unchanged files need not be worked
 * through again. A run loads the cache, looks entries up by path and file identity, or by digest
 * for leaks, and hands each result back through the keep methods. Those set the kept mark that
 * decides what save writes, so a looked-up entry that is never handed back drops out. Loading is
 * all or nothing: a file that fails a check yields an empty cache marked as changed, which save
 * then replaces.
 */
#include "VeltrixKit/Preflight/PreflightCache.h"

#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include "EngineSourcesDigest.h"

#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <exception>
#include <map>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

// Eight single characters with no terminator, so sizeof gives exactly the bytes that save writes
// first and load compares.
constexpr char magic[8] = {'V', 'L', 'T', 'X', 'P', 'F', 'C', '1'};

// The cache is only as good as the code that filled it: a cache made from
// other sources of the engine is derived afresh.
std::string engineIdentity() { return engineSourcesDigest; }

// FNV-1a over the bytes, with the multiplication wrapping at 64 bits. Empty input returns the
// starting value. It is there to notice a damaged or cut-off file.
std::uint64_t fnv1a(const char* data, std::size_t size) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (std::size_t i = 0; i < size; ++i) {
        // Without the cast, a byte of 0x80 would be sign-extended where char is signed and flip
        // the upper 56 bits too, giving another sum.
        hash ^= static_cast<unsigned char>(data[i]);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Appends values without padding or field names, integers in the byte order of the machine.
// Nothing in the bytes says what comes next, so every write here needs a read of the same width at
// the same place in load.
class Writer {
public:
    QByteArray bytes;

    void raw(const void* data, std::size_t size) { bytes.append(static_cast<const char*>(data), qsizetype(size)); }
    void u8(std::uint8_t v) { raw(&v, 1); }
    void u32(std::uint32_t v) { raw(&v, 4); }
    void i64(std::int64_t v) { raw(&v, 8); }
    void text(std::string_view s) {
        u32(static_cast<std::uint32_t>(s.size()));
        raw(s.data(), s.size());
    }
    void optionalText(const std::optional<std::string>& s) {
        u8(s ? 1 : 0);
        if (s) text(*s);
    }
    void identity(const PreflightCache::Identity& id) {
        for (std::int64_t v : {id.device, id.inode, id.size, id.modifiedNs, id.changedNs}) i64(v);
    }
};

// Every read is bounds-checked; the first that fails spoils the whole read.
class Reader {
public:
    Reader(const char* data, std::size_t size) : at_(data), end_(data + size) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == end_; }
    // A failed read zeroes the output and leaves the position alone. Since the failure sticks,
    // later reads give zeros as well, and load can read a whole group of fields before it asks
    // ok().
    void raw(void* out, std::size_t size) {
        if (!ok_ || static_cast<std::size_t>(end_ - at_) < size) {
            ok_ = false;
            std::memset(out, 0, size);
            return;
        }
        std::memcpy(out, at_, size);
        at_ += size;
    }
    std::uint8_t u8() {
        std::uint8_t v = 0;
        raw(&v, 1);
        return v;
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        raw(&v, 4);
        return v;
    }
    std::int64_t i64() {
        std::int64_t v = 0;
        raw(&v, 8);
        return v;
    }
    std::string text() {
        const std::uint32_t size = u32();
        // The length is compared with what is left before the string is built, so a damaged length
        // never leads to a large allocation or a read past the end.
        if (!ok_ || static_cast<std::size_t>(end_ - at_) < size) {
            ok_ = false;
            return {};
        }
        std::string out(at_, size);
        at_ += size;
        return out;
    }
    std::optional<std::string> optionalText() {
        if (u8() == 0) return std::nullopt;
        return text();
    }
    PreflightCache::Identity identity() {
        PreflightCache::Identity id;
        for (std::int64_t* v : {&id.device, &id.inode, &id.size, &id.modifiedNs, &id.changedNs}) *v = i64();
        return id;
    }
    // A count no larger than what is left could hold, so a damaged count cannot ask for the moon.
    std::uint32_t count(std::size_t least) {
        // With 100 bytes left and at least 12 per item, a count of 8 passes and 9 fails. Failure
        // returns 0, so the callers' vectors stay empty and their loops do not start.
        const std::uint32_t n = u32();
        if (ok_ && least > 0 && n > static_cast<std::size_t>(end_ - at_) / least) ok_ = false;
        return ok_ ? n : 0;
    }

private:
    const char* at_;
    const char* end_;
    bool ok_ = true;
};

void writeTexts(Writer& out, const std::vector<std::string>& texts) {
    out.u32(static_cast<std::uint32_t>(texts.size()));
    for (const std::string& text : texts) out.text(text);
}

std::vector<std::string> readTexts(Reader& in) {
    // Each text takes at least the 4 bytes of its length, even when it is empty.
    std::vector<std::string> texts(in.count(4));
    for (std::string& text : texts) text = in.text();
    return texts;
}

}  // namespace

// Follows symbolic links, so the identity is that of the target. Any failure of stat, a missing
// file included, gives no identity.
std::optional<PreflightCache::Identity> PreflightCache::Identity::of(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    // Seconds and nanoseconds are joined into one number: 2 s and 5 ns become 2,000,000,005. The
    // change time is held beside the modification time because a tool can set the latter back,
    // while the former still moves.
    return Identity{static_cast<std::int64_t>(st.st_dev), static_cast<std::int64_t>(st.st_ino), st.st_size,
                    std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                    std::int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec};
}

fs::path PreflightCache::file(const fs::path& outputRoot, std::string_view set) {
    return outputRoot / std::string(set) / std::string(fileName);
}

// Marks the entries present at the time of the call, so save drops none of them, and lifts the age
// limit in settled() for what is added afterwards.
void PreflightCache::keepForRun() {
    for (auto& [key, entry] : strips_) entry.kept = true;
    for (auto& [key, entry] : trees_) entry.kept = true;
    for (auto& [key, entry] : leaks_) entry.kept = true;
    freshKept_ = true;
}

// A file touched very recently could be written again without its timestamps visibly moving, and a
// stale result would then match. Both times must therefore lie more than settledAfterNs before the
// moment of loading, unless keepForRun was called.
bool PreflightCache::settled(const Identity& identity) const {
    return freshKept_ ||
           (identity.modifiedNs < nowNs_ - settledAfterNs && identity.changedNs < nowNs_ - settledAfterNs);
}

// Equal masks end up as one object, which lets save number them by pointer. The hash only picks
// the bucket; the full comparison keeps two different masks with the same hash apart.
std::shared_ptr<const StatusBarCheck::Mask> PreflightCache::shared(const StatusBarCheck::Mask& mask) {
    auto& same = masks_[mask.hash()];
    for (const auto& known : same)
        if (*known == mask) return known;
    same.push_back(std::make_shared<const StatusBarCheck::Mask>(mask));
    return same.back();
}

std::shared_ptr<const std::set<std::string>> PreflightCache::shared(const std::set<std::string>& texts) {
    auto found = wordies_.find(texts);
    if (found == wordies_.end())
        found = wordies_.emplace(texts, std::make_shared<const std::set<std::string>>(texts)).first;
    return found->second;
}

PreflightCache PreflightCache::load(const fs::path& file) {
    PreflightCache cache;
    // Taken once, at loading. A file written later in the run is newer than this moment and so
    // does not count as settled.
    cache.nowNs_ =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    QByteArray bytes;
    try {
        // A missing file is no failure: the cache is empty but, unlike after a read error, not
        // marked as changed.
        if (!entryExists(file)) return cache;
        bytes = readWholeFile(file);
    } catch (const std::exception&) {
        cache.changed_ = true;  // rewritten, if it can be
        return cache;
    }
    const auto spoiled = [&] {
        cache.changed_ = true;  // rewritten, if it can be
        return cache;
    };
    // Entries go into a second object, so that a failure halfway through returns the still empty
    // one and no partial content.
    PreflightCache read;
    read.nowNs_ = cache.nowNs_;
    // The last 8 bytes are the sum of everything before them: in a file of 100 bytes, body is 92
    // and the sum starts at offset 92. Under 16 bytes body is 0, and the size test below ends the
    // condition before memcmp can read past a short file.
    const std::size_t body = bytes.size() >= 16 ? static_cast<std::size_t>(bytes.size()) - 8 : 0;
    std::uint64_t sum = 0;
    if (body > sizeof magic) std::memcpy(&sum, bytes.constData() + body, 8);
    if (body <= sizeof magic || std::memcmp(bytes.constData(), magic, sizeof magic) != 0 ||
        fnv1a(bytes.constData(), body) != sum)
        return spoiled();
    Reader in(bytes.constData() + sizeof magic, body - sizeof magic);
    if (in.text() != engineIdentity()) return spoiled();

    // A mask takes at least 12 bytes: width, height and word count. The masks come before the
    // strips because a strip names its mask by position in this list.
    std::vector<std::shared_ptr<const StatusBarCheck::Mask>> masks(in.count(12));
    for (auto& mask : masks) {
        StatusBarCheck::Mask m;
        m.width = static_cast<int>(in.u32());
        m.height = static_cast<int>(in.u32());
        m.words.resize(in.count(8));
        for (std::uint64_t& word : m.words) in.raw(&word, 8);
        mask = read.shared(m);
    }
    // The loop ends at the first failed read. The half-read entry may still be inserted, but the
    // final check then discards the whole object.
    for (std::uint32_t n = in.count(49); n > 0 && in.ok(); --n) {
        std::string path = in.text();
        StripEntry entry{in.identity(), {}, false};
        const std::uint8_t kind = in.u8();
        entry.strip.undecodable = kind == 2;
        if (kind == 1) {
            const std::uint32_t index = in.u32();
            // The index comes from the file, so it is checked before it is used as a subscript.
            if (index >= masks.size()) return spoiled();
            entry.strip.mask = masks[index];
        }
        read.strips_.insert_or_assign(std::move(path), std::move(entry));
    }
    std::vector<std::shared_ptr<const std::set<std::string>>> wordies(in.count(4));
    for (auto& wordy : wordies) {
        const std::vector<std::string> texts = readTexts(in);
        wordy = read.shared(std::set<std::string>(texts.begin(), texts.end()));
    }
    // The least size of a tree entry is 56 bytes: 4 for the path's length, 40 for the identity, 4
    // for the context's length, 4 for the index and 4 for the number of findings.
    for (std::uint32_t n = in.count(56); n > 0 && in.ok(); --n) {
        std::string path = in.text();
        // Braced initialisers are evaluated from left to right, so the identity is read before the
        // context, as save wrote them.
        TreeEntry entry{in.identity(), in.text(), {}, false};
        const std::uint32_t index = in.u32();
        if (index >= wordies.size()) return spoiled();
        entry.tree.wordy = wordies[index];
        entry.tree.findings.resize(in.count(6));
        for (Finding& finding : entry.tree.findings) {
            finding.check = static_cast<PreflightCheck>(in.u8());
            finding.text = in.optionalText();
            if (in.u8() != 0) {
                PreflightProblem::Element e;
                e.type = in.optionalText();
                e.label = in.optionalText();
                e.value = in.optionalText();
                e.identifier = in.optionalText();
                e.treeIndex = static_cast<int>(in.u32());
                finding.element = std::move(e);
            }
            finding.sentence = in.text();
        }
        read.trees_.insert_or_assign(std::move(path), std::move(entry));
    }
    for (std::uint32_t n = in.count(5); n > 0 && in.ok(); --n) {
        std::string digest = in.text();
        LeakEntry entry;
        if (in.u8() != 0) {
            TranslationCheck::Leak leak;
            leak.texts = readTexts(in);
            leak.leaked = static_cast<int>(in.u32());
            leak.translated = static_cast<int>(in.u32());
            entry.leak = std::move(leak);
        }
        read.leaks_.insert_or_assign(std::move(digest), std::move(entry));
    }
    // Bytes left over mean that the content was not laid out as read here, so they spoil the load
    // just as a short file does.
    if (!in.ok() || !in.atEnd()) return spoiled();
    return read;
}

void PreflightCache::save(const fs::path& file) {
    // What was not asked for this time belongs to captures gone or changed.
    const auto unkept = [](const auto& entries) {
        for (const auto& [key, entry] : entries)
            if (!entry.kept) return true;
        return false;
    };
    // An entry nobody kept is reason enough to write, since the file must shrink. When all were
    // kept and none added, the file stays untouched.
    if (!changed_ && !unkept(strips_) && !unkept(trees_) && !unkept(leaks_)) return;
    // Never the folder of a set that has nothing in it yet.
    std::error_code ec;
    // With the error code passed in, a failed lookup counts as no folder instead of throwing.
    if (!fs::is_directory(file.parent_path(), ec)) return;

    Writer out;
    out.raw(magic, sizeof magic);
    out.text(engineIdentity());
    // Numbers each distinct mask at its first use. Strips with masks A, B, A get the indexes 0, 1,
    // 0 and the list holds A and B; emplace refuses the second A, so it is not listed again.
    std::map<const StatusBarCheck::Mask*, std::uint32_t> maskIndex;
    std::vector<const StatusBarCheck::Mask*> masks;
    for (const auto& [path, entry] : strips_)
        if (entry.kept && entry.strip.mask && maskIndex.emplace(entry.strip.mask.get(), masks.size()).second)
            masks.push_back(entry.strip.mask.get());
    out.u32(static_cast<std::uint32_t>(masks.size()));
    for (const StatusBarCheck::Mask* mask : masks) {
        out.u32(static_cast<std::uint32_t>(mask->width));
        out.u32(static_cast<std::uint32_t>(mask->height));
        out.u32(static_cast<std::uint32_t>(mask->words.size()));
        out.raw(mask->words.data(), mask->words.size() * 8);
    }
    // Each kind's kept entries, counted first, each under its key.
    const auto eachKept = [&](const auto& entries, const auto& write) {
        std::uint32_t count = 0;
        for (const auto& [key, entry] : entries) count += entry.kept ? 1 : 0;
        out.u32(count);
        for (const auto& [key, entry] : entries)
            if (entry.kept) {
                out.text(key);
                write(entry);
            }
    };
    eachKept(strips_, [&](const StripEntry& entry) {
        out.identity(entry.identity);
        // 1 means a mask whose index follows, 2 an undecodable strip, 0 neither. A mask takes
        // precedence over the undecodable flag.
        out.u8(entry.strip.mask ? 1 : entry.strip.undecodable ? 2 : 0);
        if (entry.strip.mask) out.u32(maskIndex.at(entry.strip.mask.get()));
    });

    std::map<const std::set<std::string>*, std::uint32_t> wordyIndex;
    std::vector<const std::set<std::string>*> wordies;
    // Needs no null test, unlike the masks: keepTree and load both give every stored tree a set,
    // if only an empty one.
    for (const auto& [path, entry] : trees_)
        if (entry.kept && wordyIndex.emplace(entry.tree.wordy.get(), wordies.size()).second)
            wordies.push_back(entry.tree.wordy.get());
    out.u32(static_cast<std::uint32_t>(wordies.size()));
    for (const std::set<std::string>* wordy : wordies) writeTexts(out, {wordy->begin(), wordy->end()});
    eachKept(trees_, [&](const TreeEntry& entry) {
        out.identity(entry.identity);
        out.text(entry.context);
        out.u32(wordyIndex.at(entry.tree.wordy.get()));
        out.u32(static_cast<std::uint32_t>(entry.tree.findings.size()));
        for (const Finding& finding : entry.tree.findings) {
            out.u8(static_cast<std::uint8_t>(finding.check));
            out.optionalText(finding.text);
            out.u8(finding.element ? 1 : 0);
            if (finding.element) {
                for (const auto* field : {&finding.element->type, &finding.element->label, &finding.element->value,
                                          &finding.element->identifier})
                    out.optionalText(*field);
                out.u32(static_cast<std::uint32_t>(finding.element->treeIndex));
            }
            out.text(finding.sentence);
        }
    });

    eachKept(leaks_, [&](const LeakEntry& entry) {
        out.u8(entry.leak ? 1 : 0);
        if (!entry.leak) return;
        writeTexts(out, entry.leak->texts);
        out.u32(static_cast<std::uint32_t>(entry.leak->leaked));
        out.u32(static_cast<std::uint32_t>(entry.leak->translated));
    });
    // Must come after all other writes and before its own bytes are appended, as load sums exactly
    // the bytes in front of the last eight.
    const std::uint64_t sum = fnv1a(out.bytes.constData(), static_cast<std::size_t>(out.bytes.size()));
    out.raw(&sum, 8);
    try {
        writeAtomically(file, out.bytes);
    } catch (const std::exception&) {
        // A folder that can't be written to only makes the next check slower.
    }
}

// Returns nothing when the path is unknown or the file has changed since. A hit does not mark the
// entry as kept; that takes keepStrip or keepForRun.
std::optional<PreflightCache::Strip> PreflightCache::strip(const std::string& path, const Identity& identity) const {
    const auto found = strips_.find(path);
    if (found == strips_.end() || found->second.identity != identity) return std::nullopt;
    return found->second.strip;
}

void PreflightCache::keepStrip(const std::string& path, const Identity& identity, const Strip& strip) {
    if (!settled(identity)) return;
    const auto found = strips_.find(path);
    // For an unchanged file the stored strip stays and the one passed in is ignored; only the mark
    // is set, so the cache does not count as changed.
    if (found != strips_.end() && found->second.identity == identity) {
        found->second.kept = true;
        return;
    }
    Strip kept = strip;
    if (kept.mask) kept.mask = shared(*kept.mask);
    strips_.insert_or_assign(path, StripEntry{identity, std::move(kept), true});
    changed_ = true;
}

// The context must match as well as the file: the same tree looked up under another context is a
// miss, and keepTree then replaces the entry.
std::optional<PreflightCache::Tree> PreflightCache::tree(const std::string& path, const Identity& identity,
                                                         const std::string& context) const {
    const auto found = trees_.find(path);
    if (found == trees_.end() || found->second.identity != identity || found->second.context != context)
        return std::nullopt;
    return found->second.tree;
}

void PreflightCache::keepTree(const std::string& path, const Identity& identity, const std::string& context,
                              const Tree& tree) {
    if (!settled(identity)) return;
    const auto found = trees_.find(path);
    if (found != trees_.end() && found->second.identity == identity && found->second.context == context) {
        found->second.kept = true;
        return;
    }
    // A missing set is stored as the shared empty one, which keeps the pointer non-null for save.
    Tree kept{tree.wordy ? shared(*tree.wordy) : shared(std::set<std::string>{}), tree.findings};
    trees_.insert_or_assign(path, TreeEntry{identity, context, std::move(kept), true});
    changed_ = true;
}

// The outer optional says whether the digest is known, the inner one whether a leak was found. A
// known digest without a leak thus returns a filled optional holding an empty one, and callers
// must tell the two apart.
std::optional<std::optional<TranslationCheck::Leak>> PreflightCache::leak(const std::string& digest) const {
    const auto found = leaks_.find(digest);
    if (found == leaks_.end()) return std::nullopt;
    return found->second.leak;
}

void PreflightCache::keepLeak(const std::string& digest, const std::optional<TranslationCheck::Leak>& leak) {
    // An existing entry keeps its stored leak and just gets the mark; only a new digest makes the
    // cache count as changed.
    const auto [found, added] = leaks_.try_emplace(digest, LeakEntry{leak, true});
    found->second.kept = true;
    changed_ = changed_ || added;
}

}  // namespace veltrix
