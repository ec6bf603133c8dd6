#pragma once
// The profile editor's model: one named profile of the store's working copy,
// read afresh on every call and written back whole through the store's
// project setter at each change, so each change is one "Edit" undo step
// (merged by the store's rules) and a change that changes nothing records
// nothing. It keeps no copy of the profile.

#include "VeltrixKit/Project/Profile.h"
#include "VeltrixUI/Support/ProjectBanner.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class FilesStore;
class RunsStore;

// One row of the "Status bar" section.
struct StatusBarRow {
    enum class Kind { text, picker, stepper };
    using Text = std::optional<std::string> StatusBar::*;
    using Number = std::optional<int> StatusBar::*;

    QString title;
    Kind kind = Kind::text;
    Text text = nullptr;      // text and picker rows
    Number number = nullptr;  // stepper rows
    QString prompt{};
    std::vector<std::string_view> values{};  // picker rows, after "Leave as is"
    int lower = 0;
    int upper = 0;
    int step = 1;
    // An emptied field stores the empty text instead of removing the value.
    bool keepsEmpty = false;

    // The ten rows, top to bottom.
    static const std::vector<StatusBarRow>& all();
};

class ProfileEditorModel : public QObject {
    Q_OBJECT
public:
    enum class Clock { realTime, statusBar, custom };
    static constexpr const char* customClockStart = "9:41";

    ProfileEditorModel(FilesStore& files, RunsStore& runs, std::string profileName, QObject* parent = nullptr);

    const std::string& profileName() const { return profileName_; }

    // ---- Reading

    // The working copy's profile of that name; empty without one.
    Profile profile() const;
    // Its status bar; all absent without one.
    StatusBar bar() const;
    // What a text row shows; empty while absent.
    QString text(const StatusBarRow& row) const;
    // 0 for "Leave as is", then the values in order; -1 for a value the list lacks.
    int pickerIndex(const StatusBarRow& row) const;
    // "Wi-Fi bars: 2", or "Wi-Fi bars: as is".
    QString stepperLabel(const StatusBarRow& row) const;
    Clock clock() const;
    // 0 for "Simulator's own", then the twelve sizes.
    int contentSizeIndex() const;
    // The status bar's problems as sentences, in the order the check finds them.
    std::vector<std::string> problems() const;
    // The clock-off banner, when the note is for this app and the profile sets a clock.
    std::vector<ProjectBanner> clockBanners() const;

    static QStringList pickerOptions(const StatusBarRow& row);
    static QStringList clockOptions();
    static QStringList contentSizeOptions();

    // ---- Writing, each as one change

    // The whole profile; nothing when equal to the stored one or without a project.
    void write(const Profile& profile);
    // The status bar; the profile holds one afterwards, even an all-absent one.
    void writeBar(const StatusBar& bar);
    void setText(const StatusBarRow& row, const QString& text);
    // 0 for "Leave as is", else a value of the row's list.
    void choose(const StatusBarRow& row, int index);
    void setNumber(const StatusBarRow& row, std::optional<int> value);
    void chooseClock(Clock clock);
    // Stored as typed, even empty.
    void setCustomClock(const QString& text);
    // 0 for "Simulator's own", else a size.
    void chooseContentSize(int index);

signals:
    // The working copy or the clock note changed.
    void changed();

private:
    FilesStore& files_;
    RunsStore& runs_;
    const std::string profileName_;
};

}  // namespace veltrix::ui
