#include "ui/window/DSStatDocumentNib.h"

#include "model/DSStatDocument.h"
#include "ui/DSNib.h"
#include "ui/document/DSSplitter.h"
#include "ui/document/DSStatDocumentPaneView.h"
#include "ui/document/ds_pane_views.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"
#include "ui/document/DSSplitter.h"
#include "ui/document/DSStatDocumentPaneView.h"
#include "ui/document/ds_pane_views.h"
#include "ui/document/DSPaneInfo.h"
#include "ui/window/DSTableOutlineView.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// An empty pane of a later build: a view of that name with its title.
QWidget *placeholderPane(const QString &name, const QString &title)
{
    auto *pane = named(new QLabel(title), name);
    pane->setAlignment(Qt::AlignCenter);
    pane->setStyleSheet(QStringLiteral("color: gray"));
    return pane;
}

// A toolbar of the given number: the registered panes' items, named by
// their id + number, and the window's own items; the second toolbar (a
// table without models) leaves out the panes that say so. On the model
// toolbar the filter item follows the panes.
QToolBar *toolbar(const QString &name, int number)
{
    auto *bar = named(new QToolBar, name);
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto *group = new QActionGroup(bar);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const auto item = [bar, number](const QString &base, const QString &label) {
        QAction *action = bar->addAction(label);
        action->setObjectName(base + QString::number(number));
        return action;
    };
    const auto paneItems = [&](DSPaneInfo::Side side) {
        for (const DSPaneInfo *pane : DSPaneInfo::ofSide(side))
            if (number != 2 || pane->onToolbarWithoutModels) {
                QAction *action = item(pane->id, pane->toolbarLabel);
                action->setCheckable(true);
                group->addAction(action);
            }
    };
    paneItems(DSPaneInfo::Side::Data);
    if (number != 3)
        item(QStringLiteral("filters"), QStringLiteral("Filters"));
    paneItems(DSPaneInfo::Side::Model);
    if (number == 3)
        item(QStringLiteral("filters"), QStringLiteral("Filters"));
    item(QStringLiteral("import_data"), QStringLiteral("Import Data"));
    return bar;
}

QWidget *filtersPane()
{
    auto *pane = named(new DSFilterPaneView, QStringLiteral("filters_pane"));
    auto *paneLayout = new QHBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    // Everything the pane shows sits in one view that the window hides while
    // the pane is dragged shut: a collapsed pane then asks for no width and
    // offers no control to the keyboard or a screen reader.
    auto *content = named(new QWidget, QStringLiteral("filters_content"));
    paneLayout->addWidget(content);
    auto *layout = new QHBoxLayout(content);
    // Six slots side by side are wider than a small window: they scroll
    // rather than widen it.
    auto *scroll = named(new QScrollArea, QStringLiteral("filters_scroll"));
    // The slots' controls take the keyboard, not the view that scrolls them.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(named(new QWidget, QStringLiteral("filters_view")));
    layout->addWidget(scroll, 1);
    layout->addWidget(named(new QPushButton(QStringLiteral("Sets")), QStringLiteral("filter_set_button")));
    auto *add = named(new QPushButton(QStringLiteral("+")), QStringLiteral("filter_add_button"));
    add->setAccessibleName(QStringLiteral("Add Filter"));
    layout->addWidget(add);
    layout->addWidget(named(new QPushButton(QStringLiteral("Zoom")), QStringLiteral("filter_zoom_button")));
    // No "refresh_table_data_button": the window has nothing for it to do,
    // and a button that does nothing is left out.
    return pane;
}

QWidget *statPane()
{
    auto *pane = named(new DSStatPaneView, QStringLiteral("stat_pane"));
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *modelPane = named(new QWidget, QStringLiteral("model_pane"));
    auto *modelLayout = new QVBoxLayout(modelPane);
    modelLayout->setContentsMargins(0, 0, 0, 0);
    // A registered pane's place, unless another pane's view holds it (the
    // model pane holds the Predict view's).
    for (const DSPaneInfo &info : DSPaneInfo::registered())
        if (info.host.isEmpty())
            (info.side == DSPaneInfo::Side::Data ? layout : modelLayout)->addWidget(placeholderPane(info.view, info.title));
    layout->addWidget(modelPane);
    return pane;
}

// The accessory of the File menu's import panel: instructions over four
// feature lines. The document holds it and fills it; the panel shows it.
QWidget *generalImportAccessory(QWidget *window)
{
    auto *accessory = named(new QWidget(window, Qt::Widget), QStringLiteral("general_import_accessory"));
    auto *layout = new QVBoxLayout(accessory);
    auto *instructions = named(new QLabel, QStringLiteral("general_import_accessory_instructions"));
    instructions->setWordWrap(true);
    layout->addWidget(instructions);
    for (int k = 1; k <= 4; ++k)
        layout->addWidget(named(new QLabel, QStringLiteral("general_import_accessory_feature%1").arg(k)));
    accessory->hide();
    return accessory;
}

// A hidden accessory of one of the File menu's panels, owned by the window
// until a panel borrows it.
QWidget *panelAccessory(QWidget *window, const QString &name, const QString &text)
{
    auto *accessory = named(new QWidget(window, Qt::Widget), name);
    auto *layout = new QVBoxLayout(accessory);
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    layout->addWidget(label);
    accessory->hide();
    return accessory;
}

// The delimiter choice of the delimited-text panel: each choice's tag is
// the delimiter's character code, -1 the character typed into the field.
QWidget *delimitedTextImportAccessory(QWidget *window)
{
    auto *accessory = panelAccessory(window, QStringLiteral("delimited_text_import_accessory"),
                                     QStringLiteral("Variable names should be on the first line. Delimiter:"));
    auto *matrix = named(new QWidget, QStringLiteral("delimited_text_import_matrix"));
    auto *row = new QHBoxLayout(matrix);
    row->setContentsMargins(0, 0, 0, 0);
    const std::pair<const char *, int> choices[] = {
        {"Comma", ','}, {"Tab", '\t'}, {"Semicolon", ';'}, {"Space", ' '}, {"Vertical bar", '|'}, {"Other:", -1}};
    for (const auto &[title, tag] : choices) {
        auto *cell = new QRadioButton(QString::fromLatin1(title));
        cell->setProperty("tag", tag);
        cell->setChecked(tag == ',');
        row->addWidget(cell);
    }
    auto *field = named(new QLineEdit, QStringLiteral("delimited_text_import_field"));
    field->setAccessibleName(QStringLiteral("Other delimiter"));
    // One printable ASCII character.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[ -~]")), field));
    field->setMaxLength(1);
    field->setFixedWidth(32);
    row->addWidget(field);
    row->addStretch(1);
    accessory->layout()->addWidget(matrix);
    return accessory;
}

QObjectList buildDocumentWindow(QObject *)
{
    auto *window = named(new QMainWindow, QStringLiteral("document_window"));
    // No larger than the screen: at a scale of 2 a small one is 800 points
    // wide.
    const QScreen *screen = QGuiApplication::primaryScreen();
    window->resize(screen ? QSize(900, 600).boundedTo(screen->availableGeometry().size()) : QSize(900, 600));
    window->setUnifiedTitleAndToolBarOnMac(true);

    auto *sidebar = named(new DSTableOutlineView, QStringLiteral("tables_table"));
    sidebar->setAccessibleName(QStringLiteral("Tables and models"));

    auto *filtersSplitter = named(new DSSplitter(Qt::Vertical), QStringLiteral("filters_splitter"));
    filtersSplitter->addWidget(filtersPane());
    filtersSplitter->addWidget(statPane());
    filtersSplitter->setCollapsible(0, true);
    filtersSplitter->setCollapsible(1, false);
    auto *statView = named(new QWidget, QStringLiteral("stat_view"));
    auto *statLayout = new QVBoxLayout(statView);
    statLayout->setContentsMargins(0, 0, 0, 0);
    statLayout->addWidget(filtersSplitter);

    auto *mainPane = named(new DSMainPaneView, QStringLiteral("main_pane"));
    auto *mainLayout = new QVBoxLayout(mainPane);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    auto *message = named(new QLabel(QStringLiteral("Import data to begin: choose Import Data in the toolbar.")),
                          QStringLiteral("import_data_message"));
    message->setAlignment(Qt::AlignCenter);
    mainLayout->addWidget(message);
    mainLayout->addWidget(statView, 1);

    auto *sidebarPane = named(new DSSidebarPaneView, QStringLiteral("sidebar_pane"));
    auto *sidebarLayout = new QVBoxLayout(sidebarPane);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    sidebarLayout->addWidget(sidebar);
    // A narrow window takes its room from the sidebar only down to the width
    // the divider stops at, where a table's name still reads.
    sidebarPane->setMinimumWidth(150);

    auto *split = named(new DSSplitter(Qt::Horizontal), QStringLiteral("main_splitter"));
    split->setChildrenCollapsible(false);
    split->addWidget(sidebarPane);
    split->addWidget(mainPane);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 720});
    window->setCentralWidget(split);

    const QList<QToolBar *> toolbars{toolbar(QStringLiteral("summary_toolbar"), 1),
                                     toolbar(QStringLiteral("summary_toolbar_no_model"), 2),
                                     toolbar(QStringLiteral("model_toolbar"), 3)};
    for (QToolBar *bar : toolbars)
        window->addToolBar(bar);
    generalImportAccessory(window);
    panelAccessory(window, QStringLiteral("csv_import_accessory"),
                   QStringLiteral("Variable names should be on the first line; commas or tabs separate the values."));
    panelAccessory(window, QStringLiteral("spreadsheet_import_accessory"),
                   QStringLiteral("Each sheet becomes a table; variable names should be on its first row."));
    delimitedTextImportAccessory(window);
    return {window};
}

} // namespace

DSStatDocumentNib::Outlets DSStatDocumentNib::bind(const QObjectList &objects)
{
    Outlets outlets{
        .window = ds_bind_outlet<QMainWindow>(objects, "document_window"),
        .toolbars = {ds_bind_outlet<QToolBar>(objects, "summary_toolbar"),
                     ds_bind_outlet<QToolBar>(objects, "summary_toolbar_no_model"),
                     ds_bind_outlet<QToolBar>(objects, "model_toolbar")},
        .sidebar = ds_bind_outlet<DSTableOutlineView>(objects, "tables_table"),
        .filtersSplitter = ds_bind_outlet<QSplitter>(objects, "filters_splitter"),
        .filtersPane = ds_bind_outlet<DSStatDocumentPaneView>(objects, "filters_pane"),
        .filtersContent = ds_bind_outlet<QWidget>(objects, "filters_content"),
        .filtersView = ds_bind_outlet<QWidget>(objects, "filters_view"),
        .filterSetButton = ds_bind_outlet<QAbstractButton>(objects, "filter_set_button"),
        .filterAddButton = ds_bind_outlet<QAbstractButton>(objects, "filter_add_button"),
        .filterZoomButton = ds_bind_outlet<QAbstractButton>(objects, "filter_zoom_button"),
        .statView = ds_bind_outlet<QWidget>(objects, "stat_view"),
        .statPane = ds_bind_outlet<DSStatDocumentPaneView>(objects, "stat_pane"),
        .modelPane = ds_bind_outlet<QWidget>(objects, "model_pane"),
        .importDataMessage = ds_bind_outlet<QLabel>(objects, "import_data_message"),
        .generalImportAccessory = ds_bind_outlet<QWidget>(objects, "general_import_accessory"),
        .generalImportInstructions = ds_bind_outlet<QLabel>(objects, "general_import_accessory_instructions"),
        .generalImportFeatures = {},
        .csvImportAccessory = ds_bind_outlet<QWidget>(objects, "csv_import_accessory"),
        .spreadsheetImportAccessory = ds_bind_outlet<QWidget>(objects, "spreadsheet_import_accessory"),
        .delimitedTextImportAccessory = ds_bind_outlet<QWidget>(objects, "delimited_text_import_accessory"),
        .delimitedTextImportMatrix = ds_bind_outlet<QWidget>(objects, "delimited_text_import_matrix"),
        .delimitedTextImportField = ds_bind_outlet<QLineEdit>(objects, "delimited_text_import_field"),
    };
    for (size_t k = 0; k < outlets.generalImportFeatures.size(); ++k) {
        const QByteArray name = "general_import_accessory_feature" + QByteArray::number(qulonglong(k + 1));
        outlets.generalImportFeatures[k] = ds_bind_outlet<QLabel>(objects, name.constData());
    }
    return outlets;
}

void DSStatDocumentNib::registerNib()
{
    DSNib::registerNib(DSStatDocument::windowNibName(), buildDocumentWindow);
}
