#pragma once
// One inline rename of a sidebar row, from the moment its name field shows
// until it goes. Whatever ends it first (Return, Escape, the focus leaving,
// a command that commits all typing) acts; everything after does nothing.
// While it lives, the typing registry can commit it.

#include <QUuid>

#include <functional>
#include <string>

namespace veltrix::ui {

class SidebarRenameState {
public:
    struct Actions {
        std::function<void(const std::string& draft)> rename;  // the model's rename of the row's item
        std::function<void()> cancel;                          // the model's renaming set to none
        std::function<void()> done;                            // the list takes the focus back
    };

    // The draft starts as the item's name; the rename registers its typing.
    SidebarRenameState(std::string name, Actions actions);
    ~SidebarRenameState();
    SidebarRenameState(const SidebarRenameState&) = delete;
    SidebarRenameState& operator=(const SidebarRenameState&) = delete;

    const std::string& name() const { return name_; }
    const std::string& draft() const { return draft_; }
    void setDraft(std::string draft) { draft_ = std::move(draft); }
    bool finished() const { return finished_; }

    void commit();
    void cancel();
    // Losing the focus commits; gaining it does nothing.
    void focusChanged(bool focused);
    // The field goes without a commit or cancel: nothing acts any more.
    void leave();

private:
    std::string name_;
    std::string draft_;
    Actions actions_;
    QUuid draftID_ = QUuid::createUuid();
    bool finished_ = false;
};

}  // namespace veltrix::ui
