#pragma once
// What the checks derived from each capture's files, kept beside the set's
// manifest so a later check re-derives only the captures whose files
// changed: a screenshot's strip mask, a tree's wordy texts and its text
// findings, and the untranslated verdicts by what they were weighed on.
// A cache that is missing, damaged or made by another build of the program
// reads as empty; it only ever costs time.

#include "VeltrixKit/Preflight/PreflightProblem.h"
#include "VeltrixKit/Preflight/StatusBarCheck.h"
#include "VeltrixKit/Preflight/TranslationCheck.h"
#include "VeltrixKit/Project/PreflightCheck.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltrix {

class PreflightCache {
public:
    static constexpr std::string_view fileName = "preflight.cache";

    // Which version of a file was read: a file rewritten since differs in one of these.
    struct Identity {
        std::int64_t device = 0;
        std::int64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        std::int64_t changedNs = 0;
        bool operator==(const Identity&) const = default;

        static std::optional<Identity> of(const std::filesystem::path& file);
    };

    // Equal masks and equal texts are held once, however many captures show them.
    struct Strip {
        std::shared_ptr<const StatusBarCheck::Mask> mask;  // none for a picture too small for a strip
        bool undecodable = false;
    };
    // A text finding without the capture it was found on.
    struct Finding {
        PreflightCheck check = PreflightCheck::placeholder;
        std::optional<std::string> text;
        std::optional<PreflightProblem::Element> element;
        std::string sentence;
    };
    struct Tree {
        std::shared_ptr<const std::set<std::string>> wordy;
        std::vector<Finding> findings;
    };

    // output root / set / "preflight.cache"
    static std::filesystem::path file(const std::filesystem::path& outputRoot, std::string_view set);
    // Never throws: whatever does not read gives an empty cache.
    static PreflightCache load(const std::filesystem::path& file);
    // Writes what was asked for or kept since the load, when that differs
    // from what was read; errors are passed over.
    void save(const std::filesystem::path& file);

    // Lookups may run on several threads at once; keeping runs on one.
    std::optional<Strip> strip(const std::string& path, const Identity& identity) const;
    void keepStrip(const std::string& path, const Identity& identity, const Strip& strip);
    // `context` names everything but the file the findings depend on.
    std::optional<Tree> tree(const std::string& path, const Identity& identity, const std::string& context) const;
    void keepTree(const std::string& path, const Identity& identity, const std::string& context, const Tree& tree);
    // The untranslated verdict by the digest of the texts it weighed.
    std::optional<std::optional<TranslationCheck::Leak>> leak(const std::string& digest) const;
    void keepLeak(const std::string& digest, const std::optional<TranslationCheck::Leak>& leak);

    // For a check of some captures: every entry read stays, and the files
    // asked about are kept however fresh, since the caller just wrote them
    // (a capture and its tree are replaced by a rename, so a later version
    // is another file).
    void keepForRun();

    // Files modified this recently may still change within their clock's
    // grain without their identity changing, so they are not kept. Tests
    // that write their files just before a check lower it.
    static inline std::atomic<std::int64_t> settledAfterNs{2'000'000'000};

private:
    struct StripEntry {
        Identity identity;
        Strip strip;
        bool kept = false;
    };
    struct TreeEntry {
        Identity identity;
        std::string context;
        Tree tree;
        bool kept = false;
    };
    struct LeakEntry {
        std::optional<TranslationCheck::Leak> leak;
        bool kept = false;
    };

    bool settled(const Identity& identity) const;
    std::shared_ptr<const StatusBarCheck::Mask> shared(const StatusBarCheck::Mask& mask);
    std::shared_ptr<const std::set<std::string>> shared(const std::set<std::string>& texts);

    std::unordered_map<std::string, StripEntry> strips_;
    std::unordered_map<std::string, TreeEntry> trees_;
    std::unordered_map<std::string, LeakEntry> leaks_;
    std::unordered_map<std::uint64_t, std::vector<std::shared_ptr<const StatusBarCheck::Mask>>> masks_;  // by hash
    std::map<std::set<std::string>, std::shared_ptr<const std::set<std::string>>, std::less<>> wordies_;
    std::int64_t nowNs_ = 0;
    bool changed_ = false;
    bool freshKept_ = false;
};

}  // namespace veltrix
