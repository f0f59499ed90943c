#include "WelcomeWidget.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "ThemeManager.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int cardWidth = 240;
constexpr int cardHeight = 140;

const char transparentSheet[] = "background: transparent; border: none;";

QLabel *centredLabel(const QString &text, const QString &objectName)
{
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
    card->setFixedSize(cardWidth, cardHeight);
    card->setCursor(Qt::PointingHandCursor);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(15);
    auto *iconLabel = new QLabel;
    iconLabel->setPixmap(QIcon(iconPath).pixmap(32, 32));
    iconLabel->setFixedSize(32, 32);
    iconLabel->setStyleSheet(QLatin1String(transparentSheet));
    auto *titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("welcomeCardTitle"));
    // The card's width is fixed; with the wide default sans fonts of Linux desktops the longer
    // titles only fit in a semi-condensed face. Fonts without one are left as they are.
    QFont titleFont = titleLabel->font();
    titleFont.setStretch(QFont::SemiCondensed);
    titleLabel->setFont(titleFont);
    titleRow->addWidget(iconLabel);
    titleRow->addWidget(titleLabel);
    titleRow->addStretch();
    layout->addLayout(titleRow);

    auto *descriptionLabel = new QLabel(description);
    descriptionLabel->setObjectName(QStringLiteral("welcomeCardDesc"));
    descriptionLabel->setWordWrap(true);
    descriptionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(descriptionLabel);

    // An invisible button over the whole card, so that a click anywhere on it counts once.
    auto *clickArea = new QPushButton(card);
    clickArea->setGeometry(0, 0, cardWidth, cardHeight);
    clickArea->setStyleSheet(
        buttonStyleSheet({.normal = {.background = QStringLiteral("transparent"),
                                     .border = QStringLiteral("none")}}));
    QObject::connect(clickArea, SIGNAL(clicked()), page, signal);

    return card;
}

} // namespace

WelcomeWidget::WelcomeWidget(QWidget *parent)
    : QWidget(parent)
{
    // A QWidget subclass paints its style-sheet background only when asked to.
    setAttribute(Qt::WA_StyledBackground);
    setupUi();
    ThemeManager::bindThemeReload(this, [this] { reloadTheme(); });
    reloadTheme();
}

void WelcomeWidget::setupUi()
{
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    pageLayout->addStretch(1);

    auto *header = new QWidget;
    header->setStyleSheet(QLatin1String(transparentSheet));
    auto *headerLayout = new QVBoxLayout(header);
    headerLayout->setSpacing(8);
    headerLayout->setAlignment(Qt::AlignCenter);

    auto *iconLabel = new QLabel;
    iconLabel->setPixmap(QIcon(QStringLiteral(":/icons/app_icon.svg")).pixmap(80, 80));
    iconLabel->setAlignment(Qt::AlignCenter);
    iconLabel->setStyleSheet(
        QStringLiteral("background: transparent; border: none; margin-bottom: 10px;"));
    headerLayout->addWidget(iconLabel);
    headerLayout->addWidget(centredLabel(QStringLiteral("Vadrel"), QStringLiteral("welcomeTitle")));
    headerLayout->addWidget(
        centredLabel(QStringLiteral("Native database management, compact, and powerful."),
                     QStringLiteral("welcomeSubtitle")));
    headerLayout->addWidget(centredLabel(QStringLiteral("v%1").arg(QStringLiteral(VADREL_VERSION)),
                                         QStringLiteral("welcomeVersion")));
    pageLayout->addWidget(header);

    pageLayout->addSpacing(50);

    auto *cardRow = new QWidget;
    cardRow->setStyleSheet(QLatin1String(transparentSheet));
    auto *cardLayout = new QHBoxLayout(cardRow);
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
    using namespace AppTheme;
    setStyleSheet(QStringLiteral("background-color: %1;").arg(QString(bgDeep)));

    const QString cardSheet =
        QStringLiteral("QFrame#welcomeCard {   background-color: %1;   border: 1px solid %2;   "
                       "border-radius: 8px; } QFrame#welcomeCard:hover {   background-color: %3;   "
                       "border: 1px solid %4; }")
            .arg(QString(bgBase))
            .arg(QString(bgPanel))
            .arg(QString(bgSurface))
            .arg(QString(border));
    const QList<QFrame *> frames = findChildren<QFrame *>();
    for (QFrame *frame : frames) {
        if (frame->objectName() == QLatin1String("welcomeCard"))
            frame->setStyleSheet(cardSheet);
    }

    const QString titleSheet =
        QStringLiteral("font-size: 32px; font-weight: 500; color: %1; font-family: 'Segoe UI "
                       "Light', sans-serif; background: transparent;")
            .arg(QString(textPrimary));
    const QString subtitleSheet =
        QStringLiteral("font-size: 15px; color: %1; background: transparent;")
            .arg(QString(textDisabled));
    const QString smallPrintSheet =
        QStringLiteral("color: %1; font-size: 11px; background: transparent;")
            .arg(QString(textDisabled));
    const QString cardTitleSheet = QStringLiteral("font-size: 15px; font-weight: 600; color: %1; "
                                                  "background: transparent; border: none;")
                                       .arg(QString(textPrimary));
    const QString cardDescriptionSheet =
        QStringLiteral("font-size: 12px; color: %1; background: transparent; border: none;")
            .arg(QString(textDisabled));

    const QList<QLabel *> labels = findChildren<QLabel *>();
    for (QLabel *label : labels) {
        const QString name = label->objectName();
        if (name == QLatin1String("welcomeTitle"))
            label->setStyleSheet(titleSheet);
        else if (name == QLatin1String("welcomeSubtitle"))
            label->setStyleSheet(subtitleSheet);
        else if (name == QLatin1String("welcomeVersion") || name == QLatin1String("welcomeFooter"))
            label->setStyleSheet(smallPrintSheet);
        else if (name == QLatin1String("welcomeCardTitle"))
            label->setStyleSheet(cardTitleSheet);
        else if (name == QLatin1String("welcomeCardDesc"))
            label->setStyleSheet(cardDescriptionSheet);
    }
}
