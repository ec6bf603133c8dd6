#pragma once
// The engine's errors about projects, runs and their tools. Each case reads as
// a complete sentence for the user (description()); a few also carry a line
// naming the fix (terminalHint()).

#include "VeltrixKit/Project/PixelSize.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veltrix {

struct Problem;

// Copied, compared and destroyed out of line, so the header needs no more of
// Problem than its name.
// How a program ended, read on after its name: "exited 3", or "was killed by
// signal 9 (SIGKILL)" when a signal ended it.
std::string exitText(std::int32_t exitCode, bool signalled);

class VeltrixError : public std::exception {
public:
    struct CommandFailed {
        std::string command;  // the program and its arguments as one line
        std::int32_t exitCode = 0;
        std::string stderr;      // possibly empty
        bool signalled = false;  // a signal ended the program; exitCode is its number
        bool operator==(const CommandFailed&) const = default;
    };
    struct InvalidProject {
        std::vector<std::string> messages;
        bool operator==(const InvalidProject&) const = default;
    };
    struct ProjectNotFound {
        std::string path;
        bool operator==(const ProjectNotFound&) const = default;
    };
    struct ProjectExists {
        std::string path;
        bool operator==(const ProjectExists&) const = default;
    };
    struct DeviceNotFound {
        std::string device;  // the slot, described with what it asks for
        bool operator==(const DeviceNotFound&) const = default;
    };
    struct AmbiguousDevice {
        std::string device;
        std::vector<std::string> matches;
        bool operator==(const AmbiguousDevice&) const = default;
    };
    struct UnknownName {
        std::string kind;  // "set", "frame", "locale", "device", "state", "profile"
        std::string name;
        bool operator==(const UnknownName&) const = default;
    };
    struct AppNotInstalled {
        std::string bundleID;
        std::string device;  // the simulator's identifier
        bool operator==(const AppNotInstalled&) const = default;
    };
    struct LinkOpenedInBrowser {
        std::string url;
        bool operator==(const LinkOpenedInBrowser&) const = default;
    };
    struct ImageUnreadable {
        std::string path;
        // What its header claims when that is more than Veltrix draws; the
        // picture was never decoded.
        std::optional<PixelSize> size = std::nullopt;
        bool operator==(const ImageUnreadable&) const = default;
    };
    struct SizeMismatch {
        PixelSize expected;
        PixelSize actual;
        bool operator==(const SizeMismatch&) const = default;
    };
    struct StateNotFound {
        std::string path;
        bool operator==(const StateNotFound&) const = default;
    };
    struct ElementWaitTimedOut {
        std::string query;  // the element query's description
        double seconds = 0;
        bool operator==(const ElementWaitTimedOut&) const = default;
    };
    struct PoseInvalid {
        std::string name;
        std::string reason;
        bool operator==(const PoseInvalid&) const = default;
    };
    struct RenderFailed {
        std::string message;
        bool operator==(const RenderFailed&) const = default;
    };
    struct InvalidTemplate {
        std::vector<std::string> messages;
        std::vector<Problem> problems;  // a problem for each message, in order
        // Those, or a kindless one for each line where the case was made without them.
        std::vector<Problem> found() const;
        bool operator==(const InvalidTemplate&) const = default;
    };
    struct FontNotFound {
        std::string font;
        bool operator==(const FontNotFound&) const = default;
    };
    struct CaptureMissing {
        std::string capture;
        bool operator==(const CaptureMissing&) const = default;
    };
    struct ExportFailed {
        std::vector<std::string> messages;
        bool operator==(const ExportFailed&) const = default;
    };
    struct FolderInTheWay {
        std::string path;
        bool operator==(const FolderInTheWay&) const = default;
    };
    struct SetBusy {
        // What holds the set: a run, or a render or an export reading its captures.
        enum class Work { capturing, rendering, exporting };
        std::string set;
        Work work = Work::capturing;
        bool operator==(const SetBusy&) const = default;
    };
    struct DemoDataNotConfirmed {
        bool operator==(const DemoDataNotConfirmed&) const = default;
    };
    struct AccessibilityReaderMissing {
        bool operator==(const AccessibilityReaderMissing&) const = default;
    };
    struct NotRendered {
        bool operator==(const NotRendered&) const = default;
    };

    using Case = std::variant<CommandFailed, InvalidProject, ProjectNotFound, ProjectExists, DeviceNotFound,
                              AmbiguousDevice, UnknownName, AppNotInstalled, LinkOpenedInBrowser, ImageUnreadable,
                              SizeMismatch, StateNotFound, ElementWaitTimedOut, PoseInvalid, RenderFailed,
                              InvalidTemplate, FontNotFound, CaptureMissing, ExportFailed, FolderInTheWay, SetBusy,
                              DemoDataNotConfirmed, AccessibilityReaderMissing, NotRendered>;

    VeltrixError(Case c);  // NOLINT: implicit, so `throw VeltrixError(VeltrixError::NotRendered{})` reads plainly
    VeltrixError(const VeltrixError& other);
    VeltrixError(VeltrixError&& other) noexcept;
    VeltrixError& operator=(const VeltrixError& other);
    VeltrixError& operator=(VeltrixError&& other) noexcept;
    ~VeltrixError() override;

    // One named maker per case, in declaration order.
    static VeltrixError commandFailed(std::string command, std::int32_t exitCode, std::string stderr,
                                      bool signalled = false);
    static VeltrixError invalidProject(std::vector<std::string> messages);
    static VeltrixError projectNotFound(std::string path);
    static VeltrixError projectExists(std::string path);
    static VeltrixError deviceNotFound(std::string device);
    static VeltrixError ambiguousDevice(std::string device, std::vector<std::string> matches);
    static VeltrixError unknownName(std::string kind, std::string name);
    static VeltrixError appNotInstalled(std::string bundleID, std::string device);
    static VeltrixError linkOpenedInBrowser(std::string url);
    static VeltrixError imageUnreadable(std::string path);
    // The same case for a picture whose header claims more than Veltrix draws.
    static VeltrixError imageTooLarge(std::string path, PixelSize size);
    static VeltrixError sizeMismatch(PixelSize expected, PixelSize actual);
    static VeltrixError stateNotFound(std::string path);
    static VeltrixError elementWaitTimedOut(std::string query, double seconds);
    static VeltrixError poseInvalid(std::string name, std::string reason);
    static VeltrixError renderFailed(std::string message);
    static VeltrixError invalidTemplate(std::vector<Problem> problems);
    // The same for lines no check has a kind for.
    static VeltrixError invalidTemplate(std::vector<std::string> messages);
    static VeltrixError fontNotFound(std::string font);
    static VeltrixError captureMissing(std::string capture);
    static VeltrixError exportFailed(std::vector<std::string> messages);
    static VeltrixError folderInTheWay(std::string path);
    static VeltrixError setBusy(std::string set, SetBusy::Work work = SetBusy::Work::capturing);
    static VeltrixError demoDataNotConfirmed();
    static VeltrixError accessibilityReaderMissing();
    static VeltrixError notRendered();

    const Case& value() const { return case_; }
    template <class T>
    bool is() const {
        return std::holds_alternative<T>(case_);
    }
    template <class T>
    const T* as() const {
        return std::get_if<T>(&case_);
    }

    // The sentence every front end shows unchanged.
    const std::string& description() const { return description_; }
    // The command line's extra line naming the fix, for four cases only.
    std::optional<std::string> terminalHint() const;
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const VeltrixError& other) const;

private:
    Case case_;
    std::string description_;
};

}  // namespace veltrix
