// Looking at captures one at a time: the viewer's arrow steps and filmstrip,
// the variant menus, Quick Look, and stepping through the captures with a
// problem. The routed set's cells, their ids and the step's places are
// worked out once and kept until the project or the route's set changes.

#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"

#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/RunControl/RunEnding.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "VeltrixUI/Values/Variant.h"

#include <algorithm>
#include <unordered_map>

namespace veltrix::ui {
namespace {

// The routed cells by column and frame name.
class PlacedCells {
public:
    // Of two cells in one place, the later one stands there.
    explicit PlacedCells(const std::vector<Cell>& cells) : columns(Variant::ordered(cells)) {
        // Keeps pointers into `cells` rather than copies, so the vector must outlive this object
        // and stay unchanged.
        for (const Cell& cell : cells) at_[Variant::of(cell)].insert_or_assign(cell.frame.name, &cell);
    }
    // Null when the column or the frame has no cell; looking never adds an entry.
    const Cell* find(const Variant& column, const std::string& frame) const {
        const auto byColumn = at_.find(column);
        if (byColumn == at_.end()) return nullptr;
        const auto cell = byColumn->second.find(frame);
        return cell == byColumn->second.end() ? nullptr : cell->second;
    }
    // The cells of one frame, in column order.
    std::vector<Cell> row(const std::string& frame) const {
        // A column without a cell leaves no gap: with columns A, B, C and nothing in B, the row is
        // A, C. The cells are copies, which the caller may move from.
        std::vector<Cell> row;
        for (const Variant& column : columns)
            if (const Cell* cell = find(column, frame)) row.push_back(*cell);
        return row;
    }

    const std::vector<Variant> columns;

private:
    std::unordered_map<Variant, std::map<std::string, const Cell*>, Variant::Hash> at_;
};

// The value is written the way optionsAlong() writes it, so a cell's value can be matched with a
// menu's option.
std::string valueAlong(VariantAxis axis, const Cell& cell) {
    switch (axis) {
    case VariantAxis::device: return cell.deviceKey;
    case VariantAxis::locale: return cell.locale;
    case VariantAxis::appearance: return std::string(rawValue(cell.appearance));
    }
    return {};
}

// The cells agree on every axis but `axis`.
bool differOnlyAlong(VariantAxis axis, const Cell& one, const Cell& other) {
    // The chosen axis is passed over and the other two must match. Along locale, two cells on one
    // device in one appearance agree whatever their locales. A cell also agrees with itself.
    return (axis == VariantAxis::device || one.deviceKey == other.deviceKey) &&
           (axis == VariantAxis::locale || one.locale == other.locale) &&
           (axis == VariantAxis::appearance || one.appearance == other.appearance);
}

// Options keep the set's own order, including any that have no cell or picture.
std::vector<std::string> optionsAlong(VariantAxis axis, const CaptureSet& set) {
    switch (axis) {
    case VariantAxis::device: return set.devices;
    case VariantAxis::locale: return set.locales;
    case VariantAxis::appearance: {
        std::vector<std::string> written;
        for (veltrix::Appearance appearance : set.appearances) written.emplace_back(rawValue(appearance));
        return written;
    }
    }
    return {};
}

}  // namespace

// The routed cells on the set's frame rows and variant columns; of two cells
// in one place, the first stands there.
struct ProjectWindowModel::RoutedCells::Places {
    // The largest size_t marks an empty place, since 0 is a real index.
    static constexpr std::size_t none = std::size_t(-1);

    // Stores indexes into `cells`, not pointers, so it is only good beside the very list it was
    // built from.
    Places(const std::vector<Cell>& cells, std::vector<std::string> frameNames)
        : frames(std::move(frameNames)), columns(Variant::ordered(cells)) {
        for (std::size_t x = 0; x < columns.size(); ++x) columnAt.emplace(columns[x], x);
        // emplace() keeps the first row for a repeated frame name; the later row stays empty.
        for (std::size_t y = 0; y < frames.size(); ++y) rowAt.emplace(frames[y], y);
        at.assign(columns.size() * frames.size(), none);
        for (std::size_t index = 0; index < cells.size(); ++index) {
            const auto place = of(cells[index]);
            // A cell whose frame isn't among the rows has no place and is skipped, though it stays
            // in the list of cells.
            if (place && at[*place] == none) at[*place] = index;
        }
    }
    // The cell's place in `at`; none off the rows or columns.
    std::optional<std::size_t> of(const Cell& cell) const {
        const auto column = columnAt.find(Variant::of(cell));
        const auto row = rowAt.find(cell.frame.name);
        if (column == columnAt.end() || row == rowAt.end()) return std::nullopt;
        // Places count row by row. With 3 columns, row 1 and column 2 give 1 * 3 + 2 = 5.
        return row->second * columns.size() + column->second;
    }

    const std::vector<std::string> frames;
    const std::vector<Variant> columns;
    std::unordered_map<Variant, std::size_t, Variant::Hash> columnAt;
    std::unordered_map<std::string, std::size_t> rowAt;
    std::vector<std::size_t> at;  // row by row, each cell's index or none
};

// ---- The viewer

void ProjectWindowModel::stepViewer(MoveDirection direction) {
    // Works only while the page on top shows a capture.
    if (path_.empty() || !path_.back().cell()) return;
    const Cell* viewed = findCell(*path_.back().cell());
    const auto set = setName();
    const RoutedCells::Places* found = routedPlaces();
    if (!viewed || !set || !found) return;
    const RoutedCells& routed = routedCells();
    const RoutedCells::Places& places = *found;
    const auto place = places.of(*viewed);
    if (!place) return;
    // Signed, so a step left of column 0 gives -1 and is caught below instead of wrapping to a
    // huge number.
    const int width = static_cast<int>(places.columns.size());
    // Undoes the sum in of(): with 3 columns, place 5 is column 5 % 3 = 2 and row 5 / 3 = 1. The
    // width can't be zero, since the cell has a place.
    int x = static_cast<int>(*place % places.columns.size());
    int y = static_cast<int>(*place / places.columns.size());
    const int dx = direction == MoveDirection::left ? -1 : direction == MoveDirection::right ? 1 : 0;
    const int dy = direction == MoveDirection::up ? -1 : direction == MoveDirection::down ? 1 : 0;
    // Goes on past empty places and cells without a picture until one can be shown. At the edge it
    // returns with the viewer as it was; it doesn't wrap round.
    while (true) {
        x += dx;
        y += dy;
        if (x < 0 || y < 0 || x >= width || y >= static_cast<int>(places.frames.size())) return;
        const std::size_t index = places.at[std::size_t(y) * places.columns.size() + std::size_t(x)];
        const Cell* next = index == RoutedCells::Places::none ? nullptr : &routed.cells[index];
        if (next && hasPicture(*next)) {
            // Taken before anyone is told: what they do may change the cells.
            const std::string id = next->id();
            CellSelection selection = selection_;
            // Only this set's selection is replaced; those of other sets are carried over in the
            // copy.
            selection[*set] = {id};
            setSelection(std::move(selection));
            setPath({DetailPage::capture({id})});
            return;
        }
    }
}

std::vector<Cell> ProjectWindowModel::filmstrip(const Cell& around) {
    std::vector<Cell> strip;
    for (auto& [cell, url] : filmstripPictures(around)) strip.push_back(std::move(cell));
    return strip;
}

std::vector<std::pair<Cell, std::optional<std::filesystem::path>>> ProjectWindowModel::filmstripPictures(
    const Cell& around, const std::unordered_map<std::string, std::filesystem::path>& known) {
    // Gathers the cells of two rows, looks up in one call the pictures the caller doesn't know,
    // then merges both in the original order.
    const RoutedCells::Places* places = routedPlaces();
    if (!places) return {};
    const auto row = places->rowAt.find(around.frame.name);
    if (row == places->rowAt.end()) return {};
    // The row's cells and the next row's, in column order.
    const RoutedCells& routed = routedCells();
    const std::size_t width = places->columns.size();
    std::vector<std::size_t> candidates;
    candidates.reserve(2 * width);
    // Stops at the last row: with 5 rows, row 2 takes rows 2 and 3, while row 4 takes only itself,
    // as min(6, 5) is 5.
    for (std::size_t y = row->second; y < std::min(row->second + 2, places->frames.size()); ++y)
        for (std::size_t x = 0; x < width; ++x)
            if (const std::size_t index = places->at[y * width + x]; index != RoutedCells::Places::none)
                candidates.push_back(index);
    // Points into `known` where the caller has the picture's place, and null marks a candidate
    // still to be looked up.
    std::vector<const std::filesystem::path*> had(candidates.size(), nullptr);
    std::vector<const std::string*> unknown;
    for (std::size_t at = 0; at < candidates.size(); ++at) {
        const std::size_t index = candidates[at];
        if (const auto found = known.find(routed.ids[index]); found != known.end())
            had[at] = &found->second;
        else
            unknown.push_back(&routed.ids[index]);
    }
    std::vector<std::pair<std::optional<std::filesystem::path>, bool>> looked = picturePlaces(unknown);
    const std::string shown = around.id();
    std::vector<std::pair<Cell, std::optional<std::filesystem::path>>> strip;
    strip.reserve(candidates.size());
    // Results come in the order of `unknown`, so this moves on only for candidates that weren't
    // known. With a, b, c and b known, the two results belong to a and c.
    auto next = looked.begin();
    for (std::size_t at = 0; at < candidates.size(); ++at) {
        const std::size_t index = candidates[at];
        if (had[at]) {
            strip.emplace_back(routed.cells[index], *had[at]);
            continue;
        }
        auto& [url, there] = *next++;
        // The cell being viewed stays in the strip even without a picture, so the strip always has
        // its place.
        if (there || routed.ids[index] == shown) strip.emplace_back(routed.cells[index], std::move(url));
    }
    return strip;
}

// Null without a routed set or when the project no longer has it. The places are made on first use
// and belong to the cached cells, so the pointer mustn't be kept past a change of project or
// route.
const ProjectWindowModel::RoutedCells::Places* ProjectWindowModel::routedPlaces() const {
    const auto set = setName();
    const auto& project = store_.project();
    if (!set || !project || !project->sets.count(*set)) return nullptr;
    const RoutedCells& routed = routedCells();
    if (!routed.places)
        routed.places = std::make_shared<const RoutedCells::Places>(routed.cells, project->sets.at(*set).frameNames());
    return routed.places.get();
}

// Covers both a cell that has left the project and one whose picture is gone.
void ProjectWindowModel::closeViewerIfItsCaptureIsGone() {
    if (path_.empty() || !path_.back().cell()) return;
    const auto viewed = cell(*path_.back().cell());
    if (!viewed || !hasPicture(*viewed)) setPath({});
}

// ---- Variants

std::map<std::string, Cell> ProjectWindowModel::viewedNeighbours(VariantAxis axis) const {
    // Looks only among the routed cells, keyed by their value along the axis. The viewed cell is
    // among them, and of two cells with one value the later one stays.
    if (path_.empty() || !path_.back().cell()) return {};
    const Cell* viewed = findCell(*path_.back().cell());
    if (!viewed) return {};
    std::map<std::string, Cell> neighbours;
    for (const Cell& cell : routedCells().cells)
        if (cell.frame.name == viewed->frame.name && differOnlyAlong(axis, cell, *viewed))
            neighbours.insert_or_assign(valueAlong(axis, cell), cell);
    return neighbours;
}

std::set<std::string> ProjectWindowModel::showable(VariantAxis axis) {
    std::set<std::string> values;
    // A template can be shown in each option its set offers, whereas a capture needs a picture for
    // that value.
    if (openTemplate()) {
        if (const auto offered = variants(axis)) values.insert(offered->options.begin(), offered->options.end());
        return values;
    }
    for (const auto& [value, cell] : viewedNeighbours(axis))
        if (hasPicture(cell)) values.insert(value);
    return values;
}

// An open template comes first. If its set isn't in the project, the viewed capture is tried
// instead. The options are the set's full list; showable() narrows it to what has a picture.
std::optional<WindowFacts::Variants> ProjectWindowModel::variants(VariantAxis axis) {
    const auto& project = store_.project();
    if (!project) return std::nullopt;
    if (TemplateEditorModel* editor = openTemplate()) {
        const auto set = project->sets.find(editor->setName());
        if (set != project->sets.end()) {
            const std::string selected = axis == VariantAxis::device   ? editor->device()
                                         : axis == VariantAxis::locale ? editor->locale()
                                                                       : std::string(rawValue(editor->appearance()));
            return WindowFacts::Variants{optionsAlong(axis, set->second), selected, {}};
        }
    }
    if (path_.empty() || !path_.back().cell()) return std::nullopt;
    const auto viewed = cell(*path_.back().cell());
    if (!viewed) return std::nullopt;
    const auto set = project->sets.find(viewed->setName);
    if (set == project->sets.end()) return std::nullopt;
    return WindowFacts::Variants{optionsAlong(axis, set->second), valueAlong(axis, *viewed), {}};
}

void ProjectWindowModel::show(VariantAxis axis, const std::string& value) {
    if (TemplateEditorModel* editor = openTemplate()) {
        switch (axis) {
        case VariantAxis::device: editor->setDevice(value); break;
        case VariantAxis::locale: editor->setLocale(value); break;
        case VariantAxis::appearance: {
            const auto appearance = appearanceFromRawValue(value);
            // A value that names no appearance is ignored, and the one already chosen isn't set
            // again.
            if (appearance && *appearance != editor->appearance()) editor->setAppearance(*appearance);
            break;
        }
        }
        return;
    }
    // A value with no neighbouring cell leaves the viewer where it is.
    const auto neighbours = viewedNeighbours(axis);
    const auto neighbour = neighbours.find(value);
    if (neighbour != neighbours.end()) openViewer(neighbour->second);
}

// ---- Quick Look

void ProjectWindowModel::toggleQuickLook() {
    if (quickLook_) return setQuickLook(std::nullopt);
    // A current cell without an image file hands over no value, which is the same as closing.
    if (const auto current = currentCell()) setQuickLook(imageFile(*current));
}

void ProjectWindowModel::refreshQuickLook() {
    // An export folder's files are no cell's pictures.
    if (quickLookOpenedWith_.empty() || isKind(route_, ContentRoute::Kind::exportFolder)) return;
    std::set<std::filesystem::path> named;
    for (const Cell& cell : routedCells().cells)
        if (auto url = imageFile(cell)) named.insert(std::move(*url));
    std::vector<std::filesystem::path> kept;
    // Filters the list Quick Look was opened with, in its order, rather than building one from the
    // cells.
    for (const auto& picture : quickLookOpenedWith_)
        if (named.count(picture)) kept.push_back(picture);
    setQuickLookItems(std::move(kept));
}

// Without a project only the app's name is filled in. The slot's simulator is preferred, with its
// udid as the fallback.
CaptureReport::Context ProjectWindowModel::reportContext(const Cell& cell) const {
    CaptureReport::Context context;
    context.appName = store_.appName();
    const auto& project = store_.project();
    if (!project) return context;
    const auto slot = project->devices.find(cell.deviceKey);
    if (slot != project->devices.end())
        context.slotSimulator = slot->second.simulator ? slot->second.simulator : slot->second.udid;
    return context;
}

// ---- Problems, in reading order

std::vector<Cell> ProjectWindowModel::cellsInReadingOrder() const {
    // Frame by frame in the set's order, and across the columns within each: frames F, G with
    // columns A, B give FA, FB, GA, GB. Cells whose frame the set doesn't list are left out.
    const auto set = setName();
    const auto& project = store_.project();
    if (!set || !project || !project->sets.count(*set)) return {};
    const std::vector<Cell>& all = routedCells().cells;
    const PlacedCells placed(all);
    std::vector<Cell> ordered;
    // row() returns copies, so moving from them leaves the cached cells whole.
    for (const std::string& frame : project->sets.at(*set).frameNames())
        for (Cell& cell : placed.row(frame)) ordered.push_back(std::move(cell));
    return ordered;
}

std::optional<Cell> ProjectWindowModel::problem(bool forward) {
    RunController* run = this->run();
    if (!run) return std::nullopt;
    const std::vector<Cell> ordered = cellsInReadingOrder();
    // Positions are added in rising order, which the binary searches below depend on.
    std::vector<std::size_t> problems;
    for (std::size_t at = 0; at < ordered.size(); ++at)
        if (RunEnding::lookStatuses().contains(run->box(ordered[at].id()).state().status())) problems.push_back(at);
    if (problems.empty()) return std::nullopt;
    const auto current = currentCell();
    const auto here = current ? std::find_if(ordered.begin(), ordered.end(),
                                             [&](const Cell& cell) { return cell.id() == current->id(); })
                              : ordered.end();
    // With no current cell, or one outside this order, the search begins at an end: the first
    // problem going forward, the last going back.
    if (here == ordered.end()) return ordered[forward ? problems.front() : problems.back()];
    const auto position = static_cast<std::size_t>(here - ordered.begin());
    if (forward) {
        // Strictly after the current cell, then round to the first. With problems at 2, 5, 9,
        // standing on 5 gives 9 and standing on 9 gives 2. A lone problem under the current cell
        // leads back to itself.
        const auto after = std::upper_bound(problems.begin(), problems.end(), position);
        return ordered[after == problems.end() ? problems.front() : *after];
    }
    // The entry before this bound lies strictly ahead of the current cell: from 5 it is 2, and
    // from 2 it goes round to 9.
    const auto before = std::lower_bound(problems.begin(), problems.end(), position);
    return ordered[before == problems.begin() ? problems.back() : *(before - 1)];
}

void ProjectWindowModel::goToProblem(bool forward) {
    const auto set = setName();
    if (!set) return;
    const auto target = problem(forward);
    if (!target) return;
    // The viewer stays in use only if the target has a picture to show; otherwise the cell is
    // revealed in its set and the grid gets the focus, if a handler for that is set.
    if (!path_.empty() && hasPicture(*target)) return openViewer(*target);
    reveal(*set, target->id());
    if (focusGrid) focusGrid();
}

}  // namespace veltrix::ui
