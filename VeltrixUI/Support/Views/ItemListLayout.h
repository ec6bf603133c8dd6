#pragma once
// The item bookkeeping every hand-made layout needs: the items in order,
// owned and deleted with the layout. Subclasses place them.

#include <QLayout>

#include <cstddef>
#include <vector>

namespace veltrix::ui {

class ItemListLayout : public QLayout {
public:
    using QLayout::QLayout;
    ~ItemListLayout() override {
        for (QLayoutItem* item : items_) delete item;
    }

    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count()) return nullptr;
        QLayoutItem* item = items_[std::size_t(index)];
        items_.erase(items_.begin() + index);
        return item;
    }

protected:
    const std::vector<QLayoutItem*>& items() const { return items_; }

private:
    std::vector<QLayoutItem*> items_;
};

}  // namespace veltrix::ui
