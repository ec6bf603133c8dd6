/*
 * Keeps a draft of one frame's name apart from the project and turns the row's actions into edits
 * of the set. Moving, deleting and the pickers read the set afresh, change a copy at the row's
 * index and put the copy back, so the index has to match the project; `update` brings it up to
 * date. A rename goes through the editors instead, and the row then reads its frame back.
 */
#include "VeltrixUI/Inspector/FrameRowModel.h"

#include "VeltrixUI/Inspector/SetBinding.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/Shell/EditorModels.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/TypingInProgress.h"

#include <utility>

namespace veltrix::ui {

FrameRowModel::FrameRowModel(EditorModels& editors, FilesStore& files, std::string setName, int index, int count,
                             Frame frame, QObject* parent)
    : QObject(parent),
      editors_(editors),
      files_(files),
      setName_(std::move(setName)),
      index_(index),
      count_(count),
      frame_(std::move(frame)),
      draft_(frame_.name) {}

// The registry's callback captures this row, so it has to go before the row does.
FrameRowModel::~FrameRowModel() { TypingInProgress::drop(draftID_); }

void FrameRowModel::update(int index, int count, Frame frame) {
    index_ = index;
    count_ = count;
    const bool renamed = frame.name != frame_.name;
    frame_ = std::move(frame);
    if (renamed && !(naming_ && typed_)) assignDraft(frame_.name);
}

QString FrameRowModel::position() const { return QString::asprintf("%02d", index_ + 1); }

QString FrameRowModel::nameLabel() const { return "Name of frame " + QString::number(index_ + 1); }

void FrameRowModel::assignDraft(std::string draft) {
    // Cleared first, so a commit called from a draftChanged handler finds nothing typed.
    typed_ = false;
    assign(this, draft_, std::move(draft), &FrameRowModel::draftChanged);
}

void FrameRowModel::setNaming(bool focused) {
    if (focused == naming_) return;
    naming_ = focused;
    if (focused) {
        TypingInProgress::hold(draftID_, [this] { commit(); });
    } else {
        // Dropped before the commit, so the registry no longer holds a draft that is being written
        // here.
        TypingInProgress::drop(draftID_);
        commit();
    }
}

void FrameRowModel::commit() {
    // A draft nothing was typed into is a name the frame had: committing it
    // would make an undone rename again.
    if (!typed_) return;
    if (draft_ == frame_.name) {
        // Typed back to the name it has: nothing to keep, so an undo reaches the field again.
        typed_ = false;
        return;
    }
    editors_.renameFrame(frame_.name, draft_, setName_);
    // Read back from the set, since the name the frame has now need not be the one typed.
    const SetBinding binding{files_, setName_};
    const CaptureSet set = binding.get();
    if (!binding.exists() || static_cast<int>(set.frames.size()) <= index_) return;
    frame_ = set.frames[static_cast<std::size_t>(index_)];
    assignDraft(frame_.name);
}

void FrameRowModel::move(int step) {
    const SetBinding binding{files_, setName_};
    if (!binding.exists()) return;
    CaptureSet set = binding.get();
    // Index 0 with step -1 gives -1 and is refused, as is the last index with step 1. The row's
    // own index is tested too, because the set may have shrunk since the last update.
    const int target = index_ + step;
    if (target < 0 || target >= static_cast<int>(set.frames.size()) || index_ >= static_cast<int>(set.frames.size()))
        return;
    std::swap(set.frames[static_cast<std::size_t>(index_)], set.frames[static_cast<std::size_t>(target)]);
    files_.edit("Move Frame", [&] { binding.set(set); });
}

void FrameRowModel::remove() {
    const SetBinding binding{files_, setName_};
    // canDelete goes by the count of the last update and keeps a set's only frame.
    if (!canDelete() || !binding.exists()) return;
    CaptureSet set = binding.get();
    if (index_ >= static_cast<int>(set.frames.size())) return;
    set.frames.erase(set.frames.begin() + index_);
    files_.edit("Delete Frame", [&] { binding.set(set); });
}

void FrameRowModel::write(const std::function<void(Frame&)>& change) {
    const SetBinding binding{files_, setName_};
    CaptureSet set = binding.get();
    if (index_ >= static_cast<int>(set.frames.size())) return;
    change(set.frames[static_cast<std::size_t>(index_)]);
    binding.set(set);
}

void FrameRowModel::chooseFlow(const std::string& flow) {
    write([&](Frame& frame) { frame.flow = flow; });
}

void FrameRowModel::chooseState(const std::optional<std::string>& state) {
    write([&](Frame& frame) { frame.state = state; });
}

}  // namespace veltrix::ui
