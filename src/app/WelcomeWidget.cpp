/*
 * Builds a start page: a centred header with logo, name, tagline and version, a row of three
 * clickable cards that each emit one of the page's request signals, and a footer notice. All
 * colours come from one style sheet built from the theme's values; the constructor applies it and
 * registers reloadTheme with ThemeManager so the sheet is rebuilt when the theme reloads. The
 * object names set on the widgets are what the sheet's selectors match.
 */
#include "WelcomeWidget.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "StyleRules.h"
#include "ThemeManager.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The frame and its click button both use these sizes, so changing them keeps the button covering
// the whole card.
constexpr int cardWidth = 240;
constexpr int cardHeight = 140;

// Shared by many rules below so that the header, the card row and the labels show the colour under
// them instead of painting their own.
const QString transparent = QStringLiteral("background: transparent; border: none;");

QLabel *centredLabel(const QString &text, const QString &objectName)
{
    // Created without a parent; adding it to a layout reparents it.
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A card that emits the page's `signal` when clicked anywhere.
QFrame *createCard(WelcomeWidget *page, const QString &title, const QString &iconPath,
                   const QString &description, const char *signal)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("welcomeCard"));
    // The fixed size keeps all three cards equal whatever their text; the description wraps within
    // 240 minus 40 of margins, so 200 pixels.
    card->setFixedSize(cardWidth, cardHeight);
    card->setCursor(Qt::PointingHandCursor);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(15);
    auto *iconLabel = new QLabel;
    // The pixmap matches the label's fixed 32 by 32 size, so the icon is neither scaled nor
    // cropped.
    iconLabel->setPixmap(QIcon(iconPath).pixmap(32, 32));
    iconLabel->setFixedSize(32, 32);
    iconLabel->setObjectName(QStringLiteral("welcomeCardIcon"));
    auto *titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("welcomeCardTitle"));
    // The card's width is fixed; with the wide default sans fonts of Linux desktops the longer
    // titles only fit in a semi-condensed face. Fonts without one are left as they are.
    QFont titleFont = titleLabel->font();
    titleFont.setStretch(QFont::SemiCondensed);
    titleLabel->setFont(titleFont);
    titleRow->addWidget(iconLabel);
    titleRow->addWidget(titleLabel);
    // The stretch keeps the icon and title at the left.
    titleRow->addStretch();
    layout->addLayout(titleRow);

    auto *descriptionLabel = new QLabel(description);
    descriptionLabel->setObjectName(QStringLiteral("welcomeCardDesc"));
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(descriptionLabel);

    // An invisible button over the whole card, so that a click anywhere on it counts once.
    auto *clickArea = new QPushButton(card);
    // Created after the labels, so it lies above them and takes the clicks; it is not in the
    // layout, so its geometry is set by hand.
    clickArea->setObjectName(QStringLiteral("welcomeCardButton"));
    clickArea->setGeometry(0, 0, cardWidth, cardHeight);
    // A string-based, signal-to-signal connection: `signal` must be a SIGNAL() of WelcomeWidget
    // taking no arguments, or Qt only warns at run time and nothing is connected.
    QObject::connect(clickArea, SIGNAL(clicked()), page, signal);

    return card;
}

// The page's one sheet: the page's colour, then the header and the card row, each transparent
// with everything in it, then the labels and cards they hold.
QString welcomeSheet()
{
    using namespace AppTheme;
    const auto background = QLatin1StringView("background-color");
    const auto color = QLatin1StringView("color");
    StyleRules sheet;
    // "*" gives every widget of the page the deep background; the ID rules below are more specific
    // and make the header and card row transparent again, while the cards set their own colour.
    sheet.rule(QStringLiteral("*")).set(background, bgDeep);
    sheet.rule(QStringLiteral("#welcomeHeader, #welcomeHeader *")).setText(transparent);
    sheet.rule(QStringLiteral("QLabel#welcomeLogo"))
        .setText(transparent)
        .setText(QStringLiteral("margin-bottom: 10px;"));
    sheet.rule(QStringLiteral("QLabel#welcomeTitle"))
        .setText(QStringLiteral("font-size: 32px; font-weight: 500;"))
        .set(color, textPrimary)
        .setText(
            QStringLiteral("font-family: 'Segoe UI Light', sans-serif; background: transparent;"));
    sheet.rule(QStringLiteral("QLabel#welcomeSubtitle"))
        .setText(QStringLiteral("font-size: 15px;"))
        .set(color, textDisabled)
        .setText(QStringLiteral("background: transparent;"));
    sheet.rule(QStringLiteral("QLabel#welcomeVersion, QLabel#welcomeFooter"))
        .set(color, textDisabled)
        .setText(QStringLiteral("font-size: 11px; background: transparent;"));
    sheet.rule(QStringLiteral("#welcomeCards, #welcomeCards *")).setText(transparent);
    sheet.rule(QStringLiteral("QFrame#welcomeCard"))
        .set(background, bgBase)
        .set(QLatin1StringView("border"), solidBorder(bgPanel))
        .setText(QStringLiteral("border-radius: 8px;"));
    // While the pointer is over a card, its background and border turn to the lighter surface and
    // border colours.
    sheet.rule(QStringLiteral("QFrame#welcomeCard:hover"))
        .set(background, bgSurface)
        .set(QLatin1StringView("border"), solidBorder(border));
    sheet.rule(QStringLiteral("QLabel#welcomeCardIcon")).setText(transparent);
    sheet.rule(QStringLiteral("QLabel#welcomeCardTitle"))
        .setText(QStringLiteral("font-size: 15px; font-weight: 600;"))
        .set(color, textPrimary)
        .setText(transparent);
    sheet.rule(QStringLiteral("QLabel#welcomeCardDesc"))
        .setText(QStringLiteral("font-size: 12px;"))
        .set(color, textDisabled)
        .setText(transparent);
    // The click area gets a transparent background and no border, so the card shows through it.
    addButtonRules(sheet, {.selector = QStringLiteral("QPushButton#welcomeCardButton"),
                           .normal = {.background = QStringLiteral("transparent"),
                                      .border = QStringLiteral("none")}});
    return sheet.text();
}

} // namespace

WelcomeWidget::WelcomeWidget(QWidget *parent)
    : QWidget(parent)
{
    // A QWidget subclass paints its style-sheet background only when asked to.
    setAttribute(Qt::WA_StyledBackground);
    setupUi();
    // The lambda rebuilds the sheet when the theme reloads; the direct call after it applies the
    // first sheet.
    ThemeManager::bindThemeReload(this, [this] { reloadTheme(); });
    reloadTheme();
}

void WelcomeWidget::setupUi()
{
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    // Equal stretches above the header and below the cards centre them vertically; the footer,
    // added after the lower stretch, stays at the bottom.
    pageLayout->addStretch(1);

    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("welcomeHeader"));
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setSpacing(8);
    headerLayout->setAlignment(Qt::AlignCenter);

    auto *iconLabel = new QLabel;
    iconLabel->setPixmap(QIcon(QStringLiteral(":/icons/app_icon.svg")).pixmap(80, 80));
    iconLabel->setAlignment(Qt::AlignCenter);
    iconLabel->setObjectName(QStringLiteral("welcomeLogo"));
    headerLayout->addWidget(iconLabel);
    headerLayout->addWidget(centredLabel(QStringLiteral("Vadrel"), QStringLiteral("welcomeTitle")));
    headerLayout->addWidget(
        centredLabel(QStringLiteral("Native database management, compact, and powerful."),
                     QStringLiteral("welcomeSubtitle")));
    // The version shown is the one the build defines, with "v" in front.
    headerLayout->addWidget(centredLabel(QStringLiteral("v%1").arg(QStringLiteral(VADREL_VERSION)),
                                         QStringLiteral("welcomeVersion")));
    pageLayout->addWidget(header);

    // A fixed 50-pixel gap separates the header from the cards.
    pageLayout->addSpacing(50);

    auto *cardRow = new QWidget;
    cardRow->setObjectName(QStringLiteral("welcomeCards"));
    auto *cardLayout = new QHBoxLayout(cardRow);
    // Three 240-pixel cards with 25-pixel gaps make a row 770 pixels wide, plus the layout's
    // margins.
    cardLayout->setSpacing(25);
    cardLayout->setAlignment(Qt::AlignCenter);
    cardLayout->addWidget(createCard(
        this, QStringLiteral("New Connection"), QStringLiteral(":/icons/new_connection.svg"),
        QStringLiteral("Start a fresh database session."), SIGNAL(newConnectionRequested())));
    cardLayout->addWidget(createCard(
        this, QStringLiteral("Import Connection"), QStringLiteral(":/icons/import.svg"),
        QStringLiteral("Reload existing setup connections."), SIGNAL(importConnectionRequested())));
    cardLayout->addWidget(createCard(
        this, QStringLiteral("Export Connections"), QStringLiteral(":/icons/export.svg"),
        QStringLiteral("Backup your connections to a file."), SIGNAL(exportConnectionRequested())));
    pageLayout->addWidget(cardRow);

    pageLayout->addStretch(1);
    QLabel *footer = centredLabel(QStringLiteral("© 2026 VadrelTeam. All rights reserved."),
                                  QStringLiteral("welcomeFooter"));
    // Keeps the notice off the window's bottom edge and the status bar below it.
    footer->setContentsMargins(0, 0, 0, 12);
    pageLayout->addWidget(footer);
}

void WelcomeWidget::reloadTheme()
{
    // The whole sheet is replaced, so no rule from a former theme lingers.
    setStyleSheet(welcomeSheet());
}
