/*
 * Ends one inline rename at most once, through a flag that commit, cancel and leave share.
 */
#include "VeltrixUI/ProjectWindow/SidebarRenameState.h"

#include "VeltrixUI/Support/TypingInProgress.h"

namespace veltrix::ui {

SidebarRenameState::SidebarRenameState(std::string name, Actions actions)
    : name_(std::move(name)), draft_(name_), actions_(std::move(actions)) {
    // The callback holds this object's address, so the registration must not outlive the object;
    // the destructor drops it.
    TypingInProgress::hold(draftID_, [this] { commit(); });
}

SidebarRenameState::~SidebarRenameState() { TypingInProgress::drop(draftID_); }

void SidebarRenameState::commit() {
    if (finished_) return;
    // Set before the actions run: if one of them takes the focus from the field, the commit that
    // focusChanged makes returns at once.
    finished_ = true;
    // The actions may end this rename's field, so they work on copies.
    const auto rename = actions_.rename;
    const auto done = actions_.done;
    const std::string draft = draft_;
    if (rename) rename(draft);
    if (done) done();
}

void SidebarRenameState::cancel() {
    if (finished_) return;
    finished_ = true;
    const auto cancel = actions_.cancel;
    const auto done = actions_.done;
    if (cancel) cancel();
    if (done) done();
}

void SidebarRenameState::focusChanged(bool focused) {
    if (!focused) commit();
}

void SidebarRenameState::leave() {
    finished_ = true;
    TypingInProgress::drop(draftID_);
}

}  // namespace veltrix::ui
