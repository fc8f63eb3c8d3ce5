/*
 * Assembles the welcome window in code, then joins it to the document controller as a separate
 * step. build() makes the window the parent of its widgets, leaves plain pointers to them in the
 * owner, and returns the window itself, so those pointers are good only while the caller keeps the
 * window. connectDocuments() reads owner.splash_window and therefore has to come after build() has
 * set it.
 */
#include "app/MainMenu.h"

#include "app/DSAppDelegate.h"
#include "ui/panes/DSPictureMenuDelegate.h"
#include "ui/window/DSDocumentController.h"
#include "ui/windows/DSDisappearingTextField.h"
#include "ui/windows/DSSplashView.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

std::unique_ptr<QWidget> MainMenu::build(DSAppDelegate &owner)
{
    // No parent, so the unique_ptr alone owns the window; should a later step throw, the window
    // and the children made so far go with it.
    auto splash = std::make_unique<DSSplashView>(nullptr, Qt::Window);
    splash->setObjectName(QStringLiteral("splash_window"));
    splash->setWindowTitle(DSAppDelegate::welcomeMessage());

    auto *welcome = new QLabel(DSAppDelegate::exclamatoryWelcomeMessage(), splash.get());
    QFont font = welcome->font();
    // Scales the default font instead of fixing a size, so the greeting follows the user's
    // settings: 10 points become 16.
    font.setPointSizeF(font.pointSizeF() * 1.6);
    welcome->setFont(font);
    welcome->setAlignment(Qt::AlignCenter);

    auto *open = new QPushButton(QStringLiteral("Open an Existing File…"), splash.get());
    open->setObjectName(QStringLiteral("open_existing_file_button"));
    // The click is passed on as the owner's own signal, so the button can be wired here before a
    // document controller is known.
    QObject::connect(open, &QPushButton::clicked, &owner, &DSAppDelegate::openExistingFileRequested);

    auto *rate = new DSDisappearingTextField(QStringLiteral("Rate Ostrel"), splash.get());
    rate->setObjectName(QStringLiteral("rate_in_app_store_text_field"));
    rate->setAlignment(Qt::AlignCenter);
    // Once the user went to rate, the link is left out.
    rate->setVisible(!DSDisappearingTextField::didRate());

    auto *layout = new QVBoxLayout(splash.get());
    layout->addWidget(welcome);
    layout->addWidget(open);
    layout->addWidget(rate);

    // The pictures' export menus, which the panes copy: the welcome window
    // keeps them for the application's life.
    const std::pair<const char *, QPointer<QMenu> *> exportMenus[] = {
        {"export_summary_image_menu", &owner.export_summary_image_menu},
        {"export_covariate_image_menu", &owner.export_covariate_image_menu},
        {"export_the_bottom_line_menu", &owner.export_the_bottom_line_menu},
        {"export_residuals_image_menu", &owner.export_residuals_image_menu},
        {"export_hypothesis_image_menu", &owner.export_hypothesis_image_menu},
        {"export_predictor_image_menu", &owner.export_predictor_image_menu},
        {"export_prediction_distribution_menu", &owner.export_prediction_distribution_menu}};
    // Each entry pairs a menu's name with the address of the owner's outlet, so the new menu is
    // written straight into the owner. A new export menu needs an entry in the table and a
    // QPointer in the owner. The QPointers turn null when their menus are destroyed.
    for (const auto &[name, outlet] : exportMenus)
        *outlet = DSPictureMenuDelegate::makeExportMenu(QString::fromLatin1(name), splash.get());

    // Returning the unique_ptr moves ownership but not the window, so this address stays right for
    // the caller.
    owner.splash_window = splash.get();
    owner.open_existing_file_button = open;
    owner.rate_in_app_store_text_field = rate;
    return splash;
}

void MainMenu::connectDocuments(DSAppDelegate &owner, DSDocumentController &documents)
{
    owner.setDocumentOpener([&documents](const QUrl &url, DSError *error) {
        return documents.openDocumentWithContentsOfURL(url, error);
    });
    // Second half of the button's path: build() ties the click to this signal, and here the signal
    // reaches the controller.
    QObject::connect(&owner, &DSAppDelegate::openExistingFileRequested, &documents,
                     &DSDocumentController::openDocument);
    documents.installApplicationMenus(owner.splash_window);
    documents.acceptFileDrops(owner.splash_window);
}
