#pragma once
// A shown capture grid of set "a" (three locales of one phone, frames home
// and list), with records put straight into the cells' boxes and picture
// files written under the output folder, over what `Base` gives: `store`,
// `folder()`, `change(edit)`, `route(route)` and `grid()`, the set screen's
// value of the routed set.

#include "VeltrixUI/CaptureGrid/CaptureGridCoordinator.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "tests/VeltrixUI/CaptureGrid/CapturedState.h"
#include "tests/VeltrixUI/ProjectStore/TestStore.h"
#include "tests/VeltrixUI/Support/SeenDesktop.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace veltrix::ui::testing {

template <class Base>
class GridFixtureOf : public Base {
protected:
    GridFixtureOf() {
        this->change([](Project& p) {
            CaptureSet& set = p.sets["a"];
            set.locales = {"en-US", "de-DE", "fr-FR"};
            set.devices = {"phone"};
            set.frames = {frame("home"), frame("list")};
        });
        this->route(ContentRoute::set("a"));
        coordinator.attach(&view);
        show();
        auto desktop = std::make_unique<SeenDesktop>();
        seen = desktop.get();
        Desktop::setShared(std::move(desktop));
    }
    ~GridFixtureOf() override { Desktop::setShared(std::make_unique<SystemDesktop>()); }

    void show() { coordinator.update(*this->grid()); }
    std::filesystem::path output() const { return this->store->bundle()->outputRoot(); }
    static std::string id(const std::string& locale, const std::string& frame = "home") {
        return "a/" + locale + "/phone/light/" + frame;
    }
    MatrixLayout::TilePath at(const std::string& cellID) const { return *coordinator.path(cellID); }

    // The cell's record, its picture at `relative` (or its failure screenshot).
    void record(const std::string& cellID, CellState::Status status, const std::string& relative,
                bool asFailureScreenshot = false) {
        CellState state;
        state.result = status;
        CellRecord record;
        if (asFailureScreenshot)
            record.failureScreenshot = relative;
        else if (!relative.empty())
            record.outputs.push_back({std::string(CellRecord::Output::screenshotKind), relative, 1, 1});
        state.record = record;
        this->store->runController("a").box(cellID).setState(state);
    }
    // A picture file under the output folder, holding `bytes`.
    std::filesystem::path picture(const std::string& relative, const std::string& bytes = "png") {
        const std::filesystem::path file = output() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    void captured(const std::string& locale, const std::string& frame = "home") {
        const std::string relative =
            "a/" + locale + "/phone/light/0" + (frame == "home" ? "1" : "2") + "-" + frame + ".png";
        picture(relative, locale + " " + frame);
        record(id(locale, frame), CellState::Status::captured, relative);
    }
    // The home row's records name a file outside the output folder: by
    // "..", by an absolute path and through a link inside the folder.
    void hostileRecords() {
        const std::filesystem::path canary = this->folder() / "canary.png";
        std::ofstream(canary) << "secret";
        std::filesystem::create_directories(output() / "a");
        std::filesystem::create_symlink(this->folder(), output() / "a" / "linked");
        record(id("en-US"), CellState::Status::captured, "../canary.png");
        record(id("de-DE"), CellState::Status::captured, canary.string());
        record(id("fr-FR"), CellState::Status::captured, "a/linked/canary.png");
    }
    void select(const std::vector<std::string>& cellIDs) {
        std::set<MatrixLayout::TilePath> paths;
        for (const auto& cellID : cellIDs) paths.insert(at(cellID));
        coordinator.applySelection({cellIDs.begin(), cellIDs.end()});
        coordinator.syncSelection(paths);
    }

    QObject view;
    CaptureGridCoordinator coordinator;
    SeenDesktop* seen = nullptr;
};

}  // namespace veltrix::ui::testing
