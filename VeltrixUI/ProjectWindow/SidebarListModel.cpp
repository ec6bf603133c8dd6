/*
 * Presents the sidebar as a two-level tree, section headers with their rows beneath, and keeps it
 * in step with the stores. After follow(), each change signal leads to refresh(), which builds the
 * sections that may differ and passes them to apply(); applyRows() then reaches the new rows by
 * removing, moving and inserting. Building the rows also asks badge() for a set's standing, which
 * subscribes the model to that set's controller. Section positions are the enum's values, so
 * sections_ must keep the enum's order.
 */
#include "VeltrixUI/ProjectWindow/SidebarListModel.h"

#include "VeltrixUI/ProjectStore/ExportsStore.h"
#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectStore/TemplatesStore.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/WindowState.h"

#include <algorithm>
#include <set>

namespace veltrix::ui {
namespace {

// Child indexes carry their section's position plus one; headers carry none.
constexpr quintptr headerId = 0;

}  // namespace

SidebarListModel::SidebarListModel(QObject* parent) : QAbstractItemModel(parent) {
    // The seven headers, no rows yet.
    sections_ = SidebarRows::build({});
    // The headers stay, but any rows built from the empty source go, so nothing shows beneath them
    // before the first refresh.
    for (auto& section : sections_) section.rows.clear();
}

void SidebarListModel::follow(WindowState& state, ProjectStore& store) {
    // Both are kept as plain pointers and must outlive the model's use of them. Call this once: a
    // second call would add its connections to the first ones.
    state_ = &state;
    store_ = &store;
    connect(&filesOf(store).events(), &FilesEvents::workingChanged, this, &SidebarListModel::refresh);
    connect(&templatesOf(store).events(), &TemplatesEvents::templateEntriesChanged, this, &SidebarListModel::refresh);
    connect(&exportsOf(store).events(), &ExportsEvents::exportFoldersChanged, this, &SidebarListModel::refresh);
    connect(&state, &WindowState::renamingChanged, this, &SidebarListModel::refresh);
    refresh();
}

void SidebarListModel::refresh() {
    // Nothing to read from before follow().
    if (!state_) return;
    const ProjectStore& store = *store_;
    // The source points into the store and is used only within this call. Its project is null when
    // none is loaded.
    SidebarSource source{store.project() ? &*store.project() : nullptr, &store.templateEntries(),
                         &store.exportFolders(), state_->renaming(),
                         [this](const std::string& set) { return badge(set); }};
    // A section of names an edit left alone is not built again: a project of
    // a hundred thousand flows would cost every edit a hundred milliseconds.
    for (const auto& shown : sections_)
        if (SidebarRows::shows(shown.rows, shown.section, source)) source.leftOut.insert(shown.section);
    // apply() needs the same set that build() was given; otherwise a section left out of the build
    // would be taken for one that lost its rows.
    apply(SidebarRows::build(source), source.leftOut);
}

SetBadge SidebarListModel::badge(const std::string& set) {
    RunController& run = store_->runController(set);
    // A row redraws only when its set starts or stops or its standing changes.
    if (watched_.insert(&run).second) {
        // The insert succeeds only the first time a controller is seen. badge() can run again on
        // every refresh, and without this guard each pass would add two more connections.
        connect(&run, &RunController::isRunningChanged, this, &SidebarListModel::refresh);
        connect(&run, &RunController::standingChanged, this, &SidebarListModel::refresh);
    }
    return SetBadge::of(run.isRunning(), run.standing());
}

void SidebarListModel::apply(std::vector<SidebarSectionRows> sections, const std::set<SidebarSection>& unchanged) {
    // applying() and applied() are sent as a pair even when no section changes, so a listener can
    // rely on the second following the first.
    emit applying();
    for (auto& incoming : sections) {
        if (unchanged.contains(incoming.section)) continue;
        const int at = static_cast<int>(incoming.section);
        applyRows(at, std::move(incoming.rows));
    }
    emit applied();
}

// Brings one section to the new list in two passes. With A B C D shown and C A E wanted, the first
// pass removes D and B, leaving A C; the second moves C to the front, finds A in place and inserts
// E at 2. Keys must be unique within a section, because nothing trims leftovers after the second
// pass.
void SidebarListModel::applyRows(int section, std::vector<SidebarRow> rows) {
    auto& current = sections_[static_cast<std::size_t>(section)].rows;
    const QModelIndex parent = index(section, 0);

    std::set<std::string> wanted;
    for (const auto& row : rows) wanted.insert(row.key);
    // Goes from the back so that an erase does not shift the rows still to be looked at.
    for (int i = static_cast<int>(current.size()) - 1; i >= 0; --i) {
        if (wanted.contains(current[static_cast<std::size_t>(i)].key)) continue;
        beginRemoveRows(parent, i, i);
        current.erase(current.begin() + i);
        endRemoveRows();
    }

    // Everything before `i` is in place, so a row found later moves up to `i`.
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        auto& row = rows[static_cast<std::size_t>(i)];
        const auto found =
            std::find_if(current.begin() + i, current.end(), [&](const SidebarRow& r) { return r.key == row.key; });
        if (found == current.end()) {
            beginInsertRows(parent, i, i);
            current.insert(current.begin() + i, std::move(row));
            endInsertRows();
            continue;
        }
        const int from = static_cast<int>(found - current.begin());
        if (from != i) {
            // Qt counts the destination before the row is taken out, and refuses a move onto the
            // row's own place. Here the row always moves up, so `i` is both the destination and
            // the final position.
            beginMoveRows(parent, from, from, parent, i);
            // Taken out before the erase, which destroys the element and invalidates `found`.
            SidebarRow moved = std::move(*found);
            current.erase(found);
            current.insert(current.begin() + i, std::move(moved));
            endMoveRows();
        }
        auto& kept = current[static_cast<std::size_t>(i)];
        // An identical row sends no dataChanged, so the view need not redraw it.
        if (kept == row) continue;
        kept = std::move(row);
        const QModelIndex changed = index(i, 0, parent);
        emit dataChanged(changed, changed);
    }
}

QModelIndex SidebarListModel::sectionIndex(SidebarSection section) const { return index(static_cast<int>(section), 0); }

const SidebarSectionRows* SidebarListModel::section(const QModelIndex& index) const {
    // An index from another model is turned away because its internal id means nothing here.
    if (!index.isValid() || index.model() != this) return nullptr;
    if (index.internalId() == headerId) return &sections_[static_cast<std::size_t>(index.row())];
    // For a row, this is the section it belongs to.
    return &sections_[static_cast<std::size_t>(index.internalId() - 1)];
}

const SidebarRow* SidebarListModel::row(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this || index.internalId() == headerId) return nullptr;
    const auto& rows = sections_[static_cast<std::size_t>(index.internalId() - 1)].rows;
    // Guards against an index kept from before the section shrank.
    if (index.row() < 0 || index.row() >= static_cast<int>(rows.size())) return nullptr;
    return &rows[static_cast<std::size_t>(index.row())];
}

QModelIndex SidebarListModel::indexOf(const ContentRoute& route) const {
    const int at = static_cast<int>(SidebarSections::of(route));
    const auto& rows = sections_[static_cast<std::size_t>(at)].rows;
    // Returns the first row with this route, or an invalid index when its section has none.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].route == route) return index(static_cast<int>(i), 0, index(at, 0));
    return {};
}

QModelIndex SidebarListModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    if (!parent.isValid()) {
        if (row >= static_cast<int>(sections_.size())) return {};
        return createIndex(row, 0, headerId);
    }
    // Only headers have children, so a row as parent gives no index.
    if (parent.internalId() != headerId || parent.row() >= static_cast<int>(sections_.size())) return {};
    if (row >= static_cast<int>(sections_[static_cast<std::size_t>(parent.row())].rows.size())) return {};
    // A row in the section at position 2 gets id 3, and parent() takes one off to find header 2
    // again. The added one keeps section 0 apart from headerId.
    return createIndex(row, 0, static_cast<quintptr>(parent.row() + 1));
}

QModelIndex SidebarListModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == headerId) return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, headerId);
}

int SidebarListModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(sections_.size());
    if (parent.internalId() != headerId) return 0;
    return static_cast<int>(sections_[static_cast<std::size_t>(parent.row())].rows.size());
}

int SidebarListModel::columnCount(const QModelIndex&) const { return 1; }

QVariant SidebarListModel::data(const QModelIndex& index, int role) const {
    // Rows are tried first, because section() also answers for a row's index and would give it the
    // header's title.
    if (const SidebarRow* r = row(index)) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole: return QString::fromStdString(r->name);
        case Qt::ToolTipRole: return r->badge.worst ? QVariant(r->badge.toolTip()) : QVariant();
        case KeyRole: return QString::fromStdString(r->key);
        case Qt::AccessibleDescriptionRole: return r->badge.accessibleText();
        default: return {};
        }
    }
    if (const SidebarSectionRows* s = section(index)) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return s->title;
        if (role == KeyRole) return s->title;
    }
    return {};
}

Qt::ItemFlags SidebarListModel::flags(const QModelIndex& index) const {
    const SidebarRow* r = row(index);
    // A valid index that is not a row is a header: enabled, but not selectable.
    if (!r) return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    if (r->look == SidebarRow::Look::placeholder) return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Editable only while the row is marked as renaming, so a view cannot open an editor on other
    // rows.
    if (r->renaming) flags |= Qt::ItemIsEditable;
    return flags;
}

}  // namespace veltrix::ui
