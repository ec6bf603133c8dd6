#pragma once
// The screens of the five tabs. Each is built from the constant data and the
// device's settings; the window rebuilds them when those settings change.

#include "Mossgate/MossgateApp/Garden.h"
#include "Mossgate/MossgateApp/Theme.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;

namespace mossgate {

struct Screen {
    QWidget* widget = nullptr;
    QString title;  // the navigation title
};

// The care-task row, shared by Today and Schedule.
QWidget* makeTaskRow(const CareTask& task, const Environment& env);

Screen makeTodayView(const Environment& env, const Planted& planted);
Screen makePlantView(const Plant& plant, const Environment& env, const Planted& planted);
Screen makeScheduleView(const Environment& env, const Planted& planted);
Screen makeJournalView(const Environment& env, std::function<void(const JournalEntry&)> open);
Screen makeJournalEntryView(const JournalEntry& entry, const Environment& env, const Planted& planted);
Screen makeShopView(const Environment& env, const Planted& planted);

// The Garden root: a simulated load of 1.2 seconds on the first visit, then
// the room grid. `loaded` outlives the view, so a rebuilt root shows the grid.
class GardenView : public QWidget {
    Q_OBJECT
public:
    static constexpr int loadMilliseconds = 1200;
    GardenView(const Environment& env, const Planted& planted, bool* loaded, std::function<void(const Plant&)> open,
               QWidget* parent = nullptr);
    bool isLoaded() const { return *loaded_; }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void finishLoading();
    void showGrid();

    Environment env_;
    Planted planted_;
    bool* loaded_;
    std::function<void(const Plant&)> open_;
    QTimer timer_;
    QWidget* content_ = nullptr;
};

// The card of one plant on the Garden grid.
QWidget* makePlantCard(const Plant& plant, const Environment& env, const Planted& planted,
                       std::function<void(const Plant&)> open);

}  // namespace mossgate
