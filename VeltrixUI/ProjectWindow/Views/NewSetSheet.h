#pragma once
// The New Set sheet: a panel for the window's SheetHost over a NewSetModel.
// Create Set hands the name and the set to `create` and closes the sheet;
// Cancel and Escape close it with the project unchanged.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace veltrix {
struct CaptureSet;
}

namespace veltrix::ui {

class NewSetModel;

class NewSetSheet : public QWidget {
    Q_OBJECT
public:
    using Create = std::function<void(const std::string& name, const CaptureSet& set)>;

    NewSetSheet(std::shared_ptr<NewSetModel> model, Create create, QWidget* parent = nullptr);
    ~NewSetSheet() override;

    NewSetModel& model() const { return *model_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void build();
    // Everything derived from the model and the working copy, shown again.
    void refresh();
    void refreshDevices();
    void refreshFrames();
    void createSet();
    void finish();

    std::shared_ptr<NewSetModel> model_;
    Create create_;
    QLineEdit* name_ = nullptr;
    QVBoxLayout* devices_ = nullptr;
    std::vector<QCheckBox*> deviceBoxes_;
    QLineEdit* locales_ = nullptr;
    QCheckBox* light_ = nullptr;
    QCheckBox* dark_ = nullptr;
    QComboBox* frames_ = nullptr;
    QLabel* problemIcon_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* createButton_ = nullptr;
};

}  // namespace veltrix::ui
