/*
 * Runs the main window: one page per tab, a tab bar beneath, and a stack of screens inside each
 * page. Clicks, back buttons and links change navigation_ and then call sync, which compares it
 * with shown_ and rebuilds the garden or journal stack if its path differs. showTop then lays out
 * that stack's top screen under a fresh bar. A new environment goes through build instead, which
 * discards the widgets and starts over while navigation_ keeps the user's place. The number of a
 * Tab indexes stacks, pages and buttons alike, so their orders must agree.
 */
#include "Mossgate/MossgateApp/MossgateWindow.h"

#include "Mossgate/MossgateApp/Screens.h"
#include "Mossgate/MossgateApp/Strings.h"
#include "Mossgate/MossgateApp/Widgets.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mossgate {

namespace {

struct TabInfo {
    Tab tab;
    const char* label;
    const char* symbol;
};
// Keep this in the order of Tab: sync checks button i when i is the number of the selected tab, so
// a row moved here alone would highlight the wrong button.
constexpr TabInfo tabInfo[] = {
    {Tab::today, "Today", "sun.max"},         {Tab::garden, "Garden", "leaf"}, {Tab::schedule, "Schedule", "calendar"},
    {Tab::journal, "Journal", "book.closed"}, {Tab::shop, "Shop", "bag"},
};

// Tab::today gives 0 and Tab::shop gives 4, which just fits the five slots of stacks_. A further
// tab needs a larger array.
int indexOf(Tab tab) { return int(tab); }

// Without the auto-fill flag a plain child widget does not paint its Window colour, and the parent
// would show through.
void setBackground(QWidget* widget, const QColor& color) {
    widget->setAutoFillBackground(true);
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, color);
    widget->setPalette(p);
}

}  // namespace

MossgateWindow::MossgateWindow(const Environment& env, const Planted& planted, QWidget* parent)
    : QWidget(parent), env_(env), planted_(planted) {
    installAccessibility();
    registerFonts();
    setObjectName(QStringLiteral("Mossgate"));
    // The device's screen: content that does not fit scrolls or is cut off.
    setFixedSize(env_.points);
    build();
}

// navigation_ and gardenLoaded_ are left untouched. The sync at the end of build refills the
// stacks from the first, and the second lets the new garden root go straight to its grid.
void MossgateWindow::setEnvironment(const Environment& env) {
    env_ = env;
    setFixedSize(env_.points);
    build();
}

void MossgateWindow::build() {
    // A widget holds one layout at a time, so the old one must go before a new one can be
    // installed. Deleting a layout item does not delete its widget, hence the separate
    // deleteLater, and hiding comes first because the widget lives on until the event loop runs.
    // On the first build there is no layout and this is skipped.
    if (layout()) {
        QLayoutItem* item;
        while ((item = layout()->takeAt(0))) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        delete layout();
    }
    // Drops the pointers into the old widgets. With shown_ emptied as well, a path still held in
    // navigation_ counts as not yet displayed, and sync builds it again.
    for (Stack& s : stacks_) s = Stack{};
    tabButtons_.clear();
    shown_ = Navigation{};

    const Colors& c = colors(env_.dark);
    setBackground(this, c.background);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    pages_ = new QStackedWidget;
    // Pages are added in the order of allTabs, so a page's index equals indexOf of its tab, as
    // setCurrentIndex in sync expects.
    for (Tab tab : allTabs) pages_->addWidget(makePage(tab));
    outer->addWidget(pages_, 1);

    auto* bar = new QWidget;
    setBackground(bar, c.bar);
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, int(env_.safeBottom()));
    barLayout->setSpacing(0);
    auto* rule = new Surface(c.separator, 0);
    rule->setFixedHeight(1);
    barLayout->addWidget(rule);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(env_.pad ? 200 : 0, 0, env_.pad ? 200 : 0, 0);
    buttons->setSpacing(0);
    for (const TabInfo& info : tabInfo) {
        auto* button = new TabButton(info.symbol, localized(info.label, env_.locale), env_);
        button->setFixedHeight(49);
        connect(button, &QAbstractButton::clicked, this, [this, tab = info.tab] { select(tab); });
        buttons->addWidget(button, 1);
        tabButtons_.push_back(button);
    }
    barLayout->addLayout(buttons);
    outer->addWidget(bar);
    // On a rebuild the window is already visible, and Qt would show newly added children only at a
    // later event loop turn.
    pages_->show();
    bar->show();
    sync();
}

// Expects the tab's slot to be freshly reset, as build does. The root becomes entry 0 of the stack
// and stays there, because sync stops removing screens when one is left.
QWidget* MossgateWindow::makePage(Tab tab) {
    Stack& stack = stacks_[indexOf(tab)];
    stack.page = new QWidget;
    stack.layout = new QVBoxLayout(stack.page);
    stack.layout->setContentsMargins(0, 0, 0, 0);
    stack.layout->setSpacing(0);
    Screen root;
    switch (tab) {
    case Tab::today: root = makeTodayView(env_, planted_); break;
    case Tab::garden:
        root = {new GardenView(env_, planted_, &gardenLoaded_, [this](const Plant& p) { pushPlant(p); }),
                localized("Garden", env_.locale)};
        break;
    case Tab::schedule: root = makeScheduleView(env_, planted_); break;
    case Tab::journal: root = makeJournalView(env_, [this](const JournalEntry& e) { pushEntry(e); }); break;
    case Tab::shop: root = makeShopView(env_, planted_); break;
    }
    stack.screens.push_back(root.widget);
    stack.titles.push_back(root.title);
    showTop(tab);
    return stack.page;
}

// Lays out the safe area, the navigation bar and the top screen of a stack.
void MossgateWindow::showTop(Tab tab) {
    Stack& stack = stacks_[indexOf(tab)];
    QLayoutItem* item;
    // Empties the page before it is laid out again. Screens still in the stack are merely hidden,
    // as they are needed later, while the old bar is disposed of. That bar may hold the back
    // button whose click led here through pop and sync, so it has to be deleteLater: a plain
    // delete would destroy the button in the middle of its own signal.
    while ((item = stack.layout->takeAt(0))) {
        if (QWidget* w = item->widget()) {
            bool isScreen = std::find(stack.screens.begin(), stack.screens.end(), w) != stack.screens.end();
            w->hide();
            if (!isScreen) w->deleteLater();
        }
        delete item;
    }
    const Colors& c = colors(env_.dark);
    QWidget* top = stack.screens.back();
    const bool isList = tab == Tab::schedule || tab == Tab::journal || tab == Tab::shop;
    // The grouped colour belongs to the root of a list tab. With a journal entry pushed the stack
    // holds two screens, and the page takes the plain background.
    const QColor background = isList && stack.screens.size() == 1 ? c.grouped : c.background;
    setBackground(stack.page, background);

    auto* bar = new QWidget;
    auto* barLayout = new QVBoxLayout(bar);
    barLayout->setContentsMargins(int(env_.margin()), int(env_.safeTop()), int(env_.margin()), 0);
    barLayout->setSpacing(0);
    if (stack.screens.size() == 1) {
        barLayout->addSpacing(6);
        auto* title = new Heading(stack.titles.back(), textFont(TextStyle::largeTitle, env_), c.label);
        barLayout->addWidget(title);
        barLayout->addSpacing(8);
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        // The button carries the title of the screen below the top one. Titles of "Journal" and an
        // empty string give a button reading "Journal" and no inline heading. The index is valid
        // because this branch has at least two screens.
        auto* back = new BackButton(stack.titles[stack.titles.size() - 2], env_);
        connect(back, &QAbstractButton::clicked, this, [this, tab] { pop(tab); });
        row->addWidget(back, 0, Qt::AlignLeft | Qt::AlignVCenter);
        row->addStretch(1);
        barLayout->addLayout(row);
        if (!stack.titles.back().isEmpty()) {
            auto* title = new Heading(stack.titles.back(), textFont(TextStyle::headline, env_), c.label);
            title->setAlignment(Qt::AlignHCenter);
            // The inline title sits centred over the bar, clear of the back
            // button on both sides, so a tap on the button never lands on it.
            title->setParent(bar);
            // With a margin of 16, a button 80 wide and a window 390 wide, the inset is 104 and
            // the title gets 182. If the insets use up the whole width, the title shrinks to 0
            // rather than going negative.
            const int inset = int(env_.margin()) + back->sizeHint().width() + 8;
            title->setGeometry(inset, int(env_.safeTop()) + 12, std::max(0, env_.points.width() - 2 * inset), 22);
        }
    }
    stack.layout->addWidget(bar);
    stack.layout->addWidget(top, 1);
    // Shown now rather than at the next event loop turn, so the screen is
    // there as soon as a link has been applied.
    bar->show();
    top->show();
}

void MossgateWindow::select(Tab tab) {
    navigation_.tab = tab;
    sync();
}

void MossgateWindow::pushPlant(const Plant& plant) {
    navigation_.gardenPath.push_back(plant);
    sync();
}

void MossgateWindow::pushEntry(const JournalEntry& entry) {
    navigation_.journalPath.push_back(entry);
    sync();
}

// The emptiness tests matter because pop_back on an empty vector is undefined. The tabs without a
// path simply fall through to sync.
void MossgateWindow::pop(Tab tab) {
    if (tab == Tab::garden && !navigation_.gardenPath.empty()) navigation_.gardenPath.pop_back();
    if (tab == Tab::journal && !navigation_.journalPath.empty()) navigation_.journalPath.pop_back();
    sync();
}

void MossgateWindow::sync() {
    auto rebuildStack = [this](Tab tab, auto& path, auto& shownPath, auto make) {
        Stack& stack = stacks_[indexOf(tab)];
        // Both conditions count. After a build with no path, the paths are equal and the root
        // alone makes 0 + 1 screens, so nothing happens. With one plant in the path, the emptied
        // shown_ differs and the stack is filled.
        if (path == shownPath && stack.screens.size() == path.size() + 1) return;
        while (stack.screens.size() > 1) {
            stack.screens.back()->hide();
            stack.screens.back()->deleteLater();
            stack.screens.pop_back();
            stack.titles.pop_back();
        }
        // Screens above the root are made anew for the whole path, even where its beginning has
        // not changed, so state kept in such a widget is lost.
        for (const auto& value : path) {
            Screen screen = make(value);
            stack.screens.push_back(screen.widget);
            stack.titles.push_back(screen.title);
        }
        shownPath = path;
        showTop(tab);
    };
    rebuildStack(Tab::garden, navigation_.gardenPath, shown_.gardenPath,
                 [this](const Plant& p) { return makePlantView(p, env_, planted_); });
    rebuildStack(Tab::journal, navigation_.journalPath, shown_.journalPath,
                 [this](const JournalEntry& e) { return makeJournalEntryView(e, env_, planted_); });
    pages_->setCurrentIndex(indexOf(navigation_.tab));
    for (size_t i = 0; i < tabButtons_.size(); ++i) tabButtons_[i]->setChecked(int(i) == indexOf(navigation_.tab));
    shown_.tab = navigation_.tab;
}

// open edits navigation_ alone, and sync brings the widgets in line. A link to the plant already
// showing yields an equal path, so its page is kept.
void MossgateWindow::openLink(const QString& link) {
    open(link, navigation_);
    sync();
}

// back() is valid here because each stack keeps at least its root once build has run.
QWidget* MossgateWindow::currentScreen() const { return stacks_[indexOf(navigation_.tab)].screens.back(); }

QString MossgateWindow::currentTitle() const { return stacks_[indexOf(navigation_.tab)].titles.back(); }

}  // namespace mossgate
