/*
 * Builds the shop screen: a gradient banner on a bare section, then one row per supply on a filled
 * section under a heading. Texts go through localized() and prices through formatPrice() with the
 * ICU form of the locale. The "shop" switch in planted swaps two of the displayed values and
 * leaves the supply data alone. Sections are stacked in call order, and finish() has to come last
 * because it closes the column and sizes the content.
 */
#include "Mossgate/MossgateApp/Formats.h"
#include "Mossgate/MossgateApp/Screens.h"
#include "Mossgate/MossgateApp/Strings.h"
#include "Mossgate/MossgateApp/Widgets.h"

#include <QHBoxLayout>

namespace mossgate {

Screen makeShopView(const Environment& env, const Planted& planted) {
    const Colors& c = colors(env.dark);
    const QColor white(255, 255, 255);
    auto* screen = new ListScreen("shop", env);

    // A plain section has no row-coloured surface, so the banner's own rounded corners stand
    // directly on the screen background.
    QVBoxLayout* bannerSection = screen->addSection(nullptr, true);
    auto* banner = new Surface(QColor(217, 138, 43), QColor(233, 182, 92), 20);
    auto* bannerText = new QVBoxLayout(banner);
    bannerText->setContentsMargins(20, 20, 20, 20);
    bannerText->setSpacing(6);
    bannerText->addWidget(
        makeText(localized("Spring repotting", env.locale), textFont(TextStyle::title2, env, QFont::Bold), white));
    QColor faded = white;
    faded.setAlphaF(0.9f);
    bannerText->addWidget(makeText(localized("Everything Monty and Fig need for the new season.", env.locale),
                                   textFont(TextStyle::body, env), faded));
    bannerSection->addWidget(banner);

    auto* header = new Heading(localized("Supplies", env.locale),
                               textFont(TextStyle::subheadline, env, QFont::DemiBold), c.secondaryLabel);
    QVBoxLayout* rows = screen->addSection(header);
    const std::string locale = icuLocale(env.locale);
    QColor iconFill = c.accent;
    iconFill.setAlphaF(0.12f);
    bool first = true;
    for (const Supply& supply : Garden::supplies()) {
        // The indent lines the divider up with the row texts: 16 margin + 44 icon + 14 spacing =
        // 74. Change it together with those values.
        if (!first) screen->addDivider(rows, 74);
        first = false;
        auto* row = new QWidget;
        row->setObjectName("supply-" + supply.id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 11, 16, 11);
        line->setSpacing(14);
        auto* icon = new Surface(iconFill, 12);
        icon->setFixedSize(44, 44);
        icon->setSymbol(supply.symbol, pointSize(TextStyle::title3) * env.textScale, c.accent);
        line->addWidget(icon, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(
            makeText(localized(supply.name, env.locale), textFont(TextStyle::body, env, QFont::DemiBold), c.label));
        // With the switch on, only the "feed" row shows the literal "(null)", and further down
        // only "moss" is priced at 9999.
        const bool brokenDetail = supply.id == "feed" && planted.isOn("shop");
        texts->addWidget(makeText(brokenDetail ? QStringLiteral("(null)") : localized(supply.detail, env.locale),
                                  textFont(TextStyle::subheadline, env), c.secondaryLabel));
        line->addLayout(texts, 1);
        const double amount = supply.id == "moss" && planted.isOn("shop") ? 9999 : supply.price;
        // Wrapping is off so the price stays on one line; the text column has the stretch and
        // gives way instead.
        QLabel* price =
            makeText(formatPrice(amount, locale), textFont(TextStyle::body, env, QFont::DemiBold), c.label, false);
        price->setObjectName("price-" + supply.id);
        line->addWidget(price, 0, Qt::AlignVCenter);
        rows->addWidget(row);
    }
    screen->finish();
    return {screen, localized("Shop", env.locale)};
}

}  // namespace mossgate
