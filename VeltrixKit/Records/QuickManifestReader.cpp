/*
 * Parses a run manifest straight from its bytes, accepting only a strict, expected shape and
 * leaving anything else to the general reader. The top-level pass cuts the cells into one text per
 * record, and batches of those texts are then parsed in parallel, each batch with a reader of its
 * own. Nested members with their own types go through the general JSON decoder, with repeated
 * texts answered from a cache. Doubt at any depth throws, and quickManifest turns whatever was
 * thrown into an empty result.
 */
#include "VeltrixKit/Records/QuickManifestReader.h"

#include "VeltrixKit/Core/ForEachIndex.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Project/RawValueTable.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

namespace veltrix {

namespace {

// Thrown inside the quick reader when the general reader must decide.
struct QuickManifestGiveUp {};

// A record's known keys, in the order the writer puts them.
constexpr std::array<std::string_view, 23> quickRecordKeys{"accessibilityTree",
                                                           "app",
                                                           "appearance",
                                                           "capturedAt",
                                                           "device",
                                                           "error",
                                                           "failure",
                                                           "failureAccessibilityTree",
                                                           "failureScreenshot",
                                                           "frame",
                                                           "id",
                                                           "inputs",
                                                           "locale",
                                                           "outputs",
                                                           "package",
                                                           "position",
                                                           "profile",
                                                           "settle",
                                                           "signedOut",
                                                           "simulator",
                                                           "state",
                                                           "status",
                                                           "statusBar"};
// Each value is the index of the same key in quickRecordKeys, because record() casts the index
// found there to this enum. A new key must go into both at the same place, and the bit masks
// follow from the enum.
enum QuickRecordKey {
    qkAccessibilityTree,
    qkApp,
    qkAppearance,
    qkCapturedAt,
    qkDevice,
    qkError,
    qkFailure,
    qkFailureAccessibilityTree,
    qkFailureScreenshot,
    qkFrame,
    qkId,
    qkInputs,
    qkLocale,
    qkOutputs,
    qkPackage,
    qkPosition,
    qkProfile,
    qkSettle,
    qkSignedOut,
    qkSimulator,
    qkState,
    qkStatus,
    qkStatusBar
};
// One bit for each key a record must have. The other keys may be absent, which leaves their fields
// at their defaults.
constexpr std::uint32_t quickRequiredRecordKeys = 1u << qkApp | 1u << qkAppearance | 1u << qkCapturedAt |
                                                  1u << qkDevice | 1u << qkFrame | 1u << qkId | 1u << qkLocale |
                                                  1u << qkOutputs | 1u << qkPosition | 1u << qkStatus;

// The readers of these three tables switch on plain indexes and test literal bit masks, so
// reordering or adding a key means changing those as well.
constexpr std::array<std::string_view, 4> quickManifestKeys{"cells", "schemaVersion", "set", "updatedAt"};
constexpr std::array<std::string_view, 4> quickAppKeys{"build", "bundleId", "name", "version"};
constexpr std::array<std::string_view, 7> quickOutputKeys{"fileSize", "height", "kind", "modifiedAt",
                                                          "path",     "sha256", "width"};

// Deeper values are left to the general reader, whose own limit is far above.
constexpr int quickNestingLimit = 256;

// A cursor over bytes it does not own, which must stay alive and unchanged while it reads. Each
// value method starts with p_ on the first character of its value and leaves it just past the last
// one; white space between values is skipped by the callers. Nothing recovers from a mismatch, so
// a reader that gave up is of no further use.
class QuickReader {
public:
    QuickReader(const char* begin, const char* end) : p_(begin), end_(end) {}

    RunManifest manifest() {
        RunManifest manifest;
        space();
        const std::uint32_t seen = object(quickManifestKeys, [&](std::size_t key) {
            switch (key) {
            case 0: manifest.cells = records(); break;
            case 1: manifest.schemaVersion = integer(); break;
            case 2: manifest.set = string(); break;
            default: manifest.updatedAt = date(); break;
            }
        });
        // All four members must have been met; a missing one is not given a default.
        if (seen != 0b1111) giveUp();
        space();
        // Only white space may follow the closing brace.
        if (p_ != end_) giveUp();
        return manifest;
    }

private:
    [[noreturn]] static void giveUp() { throw QuickManifestGiveUp{}; }

    void space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    void expect(char c) {
        if (p_ == end_ || *p_ != c) giveUp();
        ++p_;
    }

    // On a mismatch the cursor stays where it was, so the caller can try something else at the
    // same place.
    bool take(char c) {
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }

    // The members of an object whose keys are all in `keys`, each once; the
    // bits of the keys met. The next key is looked for after the last one first.
    template <std::size_t N, class Member>
    std::uint32_t object(const std::array<std::string_view, N>& keys, Member&& member) {
        // Each key needs its own bit in the 32-bit mask of keys seen.
        static_assert(N <= 32);
        expect('{');
        space();
        std::uint32_t seen = 0;
        if (take('}')) return seen;
        std::size_t next = 0;
        for (;;) {
            const std::string_view name = key();
            std::size_t found = N;
            for (std::size_t i = 0; i < N && found == N; ++i) {
                // Keys in table order match at the first comparison. If "build" is followed by
                // "name" in an app, next is 1, so index 1 fails and index 2 matches. After the
                // last key next equals N, and the remainder wraps it to 0.
                const std::size_t at = (next + i) % N;
                if (keys[at] == name) found = at;
            }
            // An unknown key or a repeated one ends the quick read, so no rule for which duplicate
            // wins is needed here.
            if (found == N || (seen & (1u << found))) giveUp();
            seen |= 1u << found;
            next = found + 1;
            space();
            expect(':');
            space();
            // The member must consume exactly one value, since only white space, a comma or the
            // closing brace is accepted after it.
            member(found);
            space();
            if (take(',')) {
                space();
                continue;
            }
            expect('}');
            return seen;
        }
    }

    template <class Item>
    void array(Item&& item) {
        expect('[');
        space();
        if (take(']')) return;
        for (;;) {
            // After a comma an item has to follow. With a trailing comma the item meets the
            // closing bracket and gives up.
            item();
            space();
            if (take(',')) {
                space();
                continue;
            }
            expect(']');
            return;
        }
    }

    // Keys are plain ASCII without escapes.
    std::string_view key() {
        expect('"');
        const char* start = p_;
        while (p_ != end_ && *p_ != '"') {
            const auto c = static_cast<unsigned char>(*p_);
            if (c < 0x20 || c >= 0x80 || c == '\\') giveUp();
            ++p_;
        }
        // The name is a view into the bytes, so matching a key copies nothing.
        const std::string_view name(start, static_cast<std::size_t>(p_ - start));
        expect('"');
        return name;
    }

    static bool hex(char c, unsigned& value) {
        // Digits arrive from the highest down, each moving the earlier ones up four bits: "00e9"
        // ends as 0xE9. On a wrong digit the value is already shifted, but the caller gives up and
        // drops it.
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<unsigned>(c - 'A' + 10);
        else
            return false;
        return true;
    }

    // Characters no reader should have to agree on: halves of a pair, and
    // the code points Unicode keeps out of texts.
    static bool doubtful(std::uint32_t code) {
        // The last test catches the final two code points of each plane: 0x1FFFF masked with
        // 0xFFFE gives 0xFFFE.
        return (code >= 0xD800 && code <= 0xDFFF) || (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE;
    }

    // One UTF-8 sequence starting at p_, checked strictly and copied.
    void utf8(std::string& out) {
        const std::optional<json::Utf8Char> c =
            json::utf8CharAt(std::string_view(p_, static_cast<std::size_t>(end_ - p_)));
        // The checked bytes are then copied as they stand, with no decoding and encoding again.
        if (!c || doubtful(c->code)) giveUp();
        out.append(p_, static_cast<std::size_t>(c->length));
        p_ += c->length;
    }

    std::string string() {
        expect('"');
        std::string out;
        for (;;) {
            // Plain ASCII is gathered as a run and appended in one go. The run stops at a quote, a
            // backslash, a control character or a byte of 0x80 and above, and each of these is
            // dealt with below.
            const char* run = p_;
            while (p_ != end_) {
                const auto c = static_cast<unsigned char>(*p_);
                if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
                ++p_;
            }
            out.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ == end_) giveUp();
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                ++p_;
                return out;
            }
            if (c < 0x20) giveUp();
            if (c >= 0x80) {
                utf8(out);
                continue;
            }
            ++p_;  // the backslash
            if (p_ == end_) giveUp();
            const char letter = *p_++;
            if (const std::optional<char> plain = json::escapedCharacter(letter)) {
                out += *plain;
                continue;
            }
            switch (letter) {
            case 'u': {
                // Checked before the loop, which reads four characters without looking for the
                // end.
                if (end_ - p_ < 4) giveUp();
                unsigned code = 0;
                for (int i = 0; i < 4; ++i)
                    if (!hex(*p_++, code)) giveUp();
                // An escaped surrogate pair stops here at its first half, so a text holding one
                // goes to the general reader.
                if (doubtful(code)) giveUp();
                json::appendUtf8(out, code);
                break;
            }
            default: giveUp();
            }
        }
    }

    bool null() {
        // A word that only begins this way, such as "nullx", passes here, but the caller then
        // finds the x where a comma or closing bracket must stand and gives up.
        if (end_ - p_ >= 4 && std::string_view(p_, 4) == "null") {
            p_ += 4;
            return true;
        }
        return false;
    }

    std::optional<std::string> optionalString() {
        if (null()) return std::nullopt;
        return string();
    }

    // Whole numbers of up to 18 digits only: every one of them fits.
    std::int64_t integer() {
        const bool negative = take('-');
        const char* start = p_;
        std::int64_t value = 0;
        // Digits past the eighteenth are only counted: adding them up could overflow.
        for (; p_ != end_ && *p_ >= '0' && *p_ <= '9'; ++p_)
            if (p_ - start < 18) value = value * 10 + (*p_ - '0');
        const std::ptrdiff_t count = p_ - start;
        // The count is tested for zero first because start may then be the end of the bytes, where
        // nothing can be read. "0" is accepted, while "007" and a lone minus are not.
        if (count == 0 || count > 18 || (*start == '0' && count > 1)) giveUp();
        if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) giveUp();
        return negative ? -value : value;
    }

    int intValue() {
        const std::int64_t value = integer();
        // The range is checked while the value is still 64 bits wide, as the cast would otherwise
        // change it silently.
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) giveUp();
        return static_cast<int>(value);
    }

    QDateTime date() {
        std::optional<QDateTime> date = ManifestDates::parse(string());
        if (!date) giveUp();
        return *date;
    }

    template <class Table>
    auto raw(const Table& table) {
        auto found = caseIn(table, string());
        if (!found) giveUp();
        return *found;
    }

    // The text of one value, found by its brackets and strings alone; the
    // general reader checks it when it reads it.
    std::string_view skipped() {
        // For {"a":[1,"]"]} the depth goes 1, 2, 1, 0, and the bracket inside the string is not
        // counted. Brackets are not matched by kind, so {] passes here and is refused when the
        // text itself is read.
        const char* start = p_;
        int depth = 0;
        do {
            if (p_ == end_) giveUp();
            const char c = *p_;
            if (c == '"') {
                // On a backslash the cursor moves to the escaped character and the loop then steps
                // over that, so an escaped quote does not end the string.
                for (++p_; p_ != end_ && *p_ != '"'; ++p_)
                    if (*p_ == '\\' && ++p_ == end_) giveUp();
                expect('"');
            } else if (c == '{' || c == '[') {
                if (++depth > quickNestingLimit) giveUp();
                ++p_;
            } else if (c == '}' || c == ']') {
                if (--depth < 0) giveUp();
                ++p_;
            } else if (depth == 0) {
                // A bare value such as a number or true has no closing mark of its own, so it ends
                // before the next separator, which is left for the caller.
                while (p_ != end_ && *p_ != ',' && *p_ != '}' && *p_ != ']' && *p_ != ' ' && *p_ != '\n' &&
                       *p_ != '\r' && *p_ != '\t')
                    ++p_;
            } else {
                ++p_;
            }
        } while (depth > 0);
        return {start, static_cast<std::size_t>(p_ - start)};
    }

    // A member the records keep in types of their own, read by the general
    // reader. A set's records repeat the same few simulators, status bars and
    // inputs, so each text is read once and its value copied after that.
    template <class T>
    std::optional<T> nested() {
        if (null()) return std::nullopt;
        const std::string_view text = skipped();
        // There is one map for each type, so equal texts of different types never meet. Texts are
        // compared byte for byte: the same value with other spacing is decoded and kept
        // separately.
        std::unordered_map<std::string_view, T>& known = std::get<std::unordered_map<std::string_view, T>>(known_);
        if (const auto found = known.find(text); found != known.end()) return found->second;
        T value{};
        decode(json::Value::parse(QByteArray(text.data(), static_cast<qsizetype>(text.size()))), value);
        // Texts that differ record by record (a settle's seconds) are not kept.
        if (known.size() < knownLimit) known.emplace(text, value);
        return value;
    }

    CellRecord::App app() {
        CellRecord::App app;
        const std::uint32_t seen = object(quickAppKeys, [&](std::size_t key) {
            switch (key) {
            case 0: app.build = optionalString(); break;
            case 1: app.bundleId = string(); break;
            case 2: app.name = optionalString(); break;
            default: app.version = optionalString(); break;
            }
        });
        // Bit 1 is bundleId, the only member an app must have.
        if (!(seen & 0b10)) giveUp();
        return app;
    }

    CellRecord::Output output() {
        CellRecord::Output output;
        const std::uint32_t seen = object(quickOutputKeys, [&](std::size_t key) {
            switch (key) {
            // An explicit null and an absent member end the same way, as no value.
            case 0: output.fileSize = null() ? std::nullopt : std::optional(integer()); break;
            case 1: output.height = intValue(); break;
            case 2: output.kind = string(); break;
            case 3: output.modifiedAt = null() ? std::nullopt : std::optional(date()); break;
            case 4: output.path = string(); break;
            case 5: output.sha256 = optionalString(); break;
            default: output.width = intValue(); break;
            }
        });
        // Bits 1, 2, 4 and 6 are height, kind, path and width. The file size, modification date
        // and hash may be missing.
        if ((seen & 0b1010110) != 0b1010110) giveUp();
        return output;
    }

    // Read in place: a record moved into the list costs about as much as reading it.
    void record(CellRecord& r) {
        // Members that are absent are not touched, so r must come in freshly made, as the cells in
        // records() do.
        const std::uint32_t seen = object(quickRecordKeys, [&](std::size_t key) {
            switch (static_cast<QuickRecordKey>(key)) {
            case qkAccessibilityTree: r.accessibilityTree = optionalString(); break;
            case qkApp: r.app = app(); break;
            case qkAppearance: r.appearance = raw(appearanceRawValues); break;
            case qkCapturedAt: r.capturedAt = date(); break;
            case qkDevice: r.device = string(); break;
            case qkError: r.error = optionalString(); break;
            case qkFailure: r.failure = nested<FailureReason>(); break;
            case qkFailureAccessibilityTree: r.failureAccessibilityTree = optionalString(); break;
            case qkFailureScreenshot: r.failureScreenshot = optionalString(); break;
            case qkFrame: r.frame = string(); break;
            case qkId: r.id = string(); break;
            case qkInputs: r.inputs = nested<CaptureInputs>(); break;
            case qkLocale: r.locale = string(); break;
            case qkOutputs: array([&] { r.outputs.push_back(output()); }); break;
            case qkPackage: r.package = nested<PackageReport>(); break;
            case qkPosition: r.position = intValue(); break;
            case qkProfile: r.profile = optionalString(); break;
            case qkSettle: r.settle = nested<SettleResult>(); break;
            case qkSignedOut: r.signedOut = nested<SignedOutEvidence>(); break;
            case qkSimulator: r.simulator = nested<CellRecord::Simulator>(); break;
            case qkState: r.state = optionalString(); break;
            case qkStatus: r.status = raw(cellStatusRawValues); break;
            case qkStatusBar: r.statusBar = nested<StatusBar>(); break;
            }
        });
        if ((seen & quickRequiredRecordKeys) != quickRequiredRecordKeys) giveUp();
    }

    std::vector<CellRecord> records() {
        // Found first by their brackets alone, so the list is made at its
        // size (one that grows as it reads moves every record, and holds
        // twice their room at its last growth) and the records, each on its
        // own, are read on every core.
        std::vector<std::string_view> texts;
        // Also takes this reader's cursor past the whole list, so it can go on with the manifest's
        // other members while the texts point back into the same bytes.
        array([&] { texts.push_back(skipped()); });
        std::vector<CellRecord> cells(texts.size());
        constexpr std::size_t batch = 256;
        // The count is rounded up: 600 records give (600 + 255) / 256 = 3 batches, of 256, 256 and
        // 88 records. An empty list gives none.
        forEachIndex((texts.size() + batch - 1) / batch, Cancellation{},
                     [&](std::size_t b) {
                         // Each batch has its own cursor and cache, so threads share no changing
                         // state and need no lock. The reader lasts for the whole batch, which
                         // lets its records reuse decoded values. Each record is written only to
                         // its own slot in the presized list, so order is kept.
                         QuickReader reader(nullptr, nullptr);
                         for (std::size_t i = b * batch; i < std::min(texts.size(), (b + 1) * batch); ++i) {
                             reader.p_ = texts[i].data();
                             reader.end_ = texts[i].data() + texts[i].size();
                             reader.record(cells[i]);
                             // The record must fill its text exactly.
                             if (reader.p_ != reader.end_) giveUp();
                         }
                     },
                     2);
        return cells;
    }

    // Applies to each type's map separately, within one reader.
    static constexpr std::size_t knownLimit = 256;

    const char* p_;
    const char* end_;
    // Keyed by their text in the bytes being read, which outlive the reader.
    std::tuple<std::unordered_map<std::string_view, FailureReason>, std::unordered_map<std::string_view, CaptureInputs>,
               std::unordered_map<std::string_view, PackageReport>, std::unordered_map<std::string_view, SettleResult>,
               std::unordered_map<std::string_view, SignedOutEvidence>,
               std::unordered_map<std::string_view, CellRecord::Simulator>,
               std::unordered_map<std::string_view, StatusBar>>
        known_;
};

}  // namespace

// Gives a complete manifest or nothing, never a partly read one. Empty input gives nothing,
// because the opening brace is missing.
std::optional<RunManifest> quickManifest(const QByteArray& bytes) {
    try {
        return QuickReader(bytes.constData(), bytes.constData() + bytes.size()).manifest();
    } catch (...) {
        // Whatever it was, the general reader reads the bytes again and has the last word.
        return std::nullopt;
    }
}

}  // namespace veltrix
