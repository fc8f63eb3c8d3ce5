#include "ui/panes/DSBottomLineNib.h"

#include "ui/DSElidingLabel.h"
#include "ui/DSNib.h"
#include "ui/document/DSPopover.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"
#include "ui/pictures/DSStatisticalTestView.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *label(const QString &name, const QString &text = {})
{
    return named(new QLabel(text), name);
}

QWidget *bottomLineView()
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("the_bottom_line_view"));
    auto *layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    // A long sentence (a test's notes on weights, say) is cut, whole in its
    // tooltip, rather than widening the window. The information line after
    // it, the test's short name and p-value, keeps its whole text: the
    // sentence gives way first.
    QLabel *friendly = named(new DSElidingLabel, QStringLiteral("the_bottom_line_friendly_text"));
    QFont bold = friendly->font();
    bold.setBold(true);
    friendly->setFont(bold);
    layout->addWidget(friendly);
    layout->addWidget(named(new DSElidingLabel, QStringLiteral("the_bottom_line_neutral_text")));
    QLabel *info = label(QStringLiteral("the_bottom_line_info"));
    info->setTextFormat(Qt::PlainText);
    info->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(info);
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("the_bottom_line_info_button"));
    button->setText(QStringLiteral("i"));
    button->setAccessibleName(QStringLiteral("Test details"));
    button->setCheckable(true);
    button->setAutoRaise(true);
    layout->addWidget(button);
    layout->addStretch(1);
    return view;
}

DSPopover *diagnosticsPopover()
{
    auto *popover = new DSPopover;
    popover->setObjectName(QStringLiteral("diagnostics_popover"));
    auto *layout = new QVBoxLayout(popover);
    QLabel *name = label(QStringLiteral("test_name_field"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    layout->addWidget(name);
    auto *form = new QFormLayout;
    form->addRow(label(QStringLiteral("statistic_value_field")));
    form->addRow(label(QStringLiteral("critical_value_label")), label(QStringLiteral("critical_value_field")));
    form->addRow(label(QStringLiteral("is_significant_label")), label(QStringLiteral("is_significant_field")));
    form->addRow(QStringLiteral("p-value:"), label(QStringLiteral("p_value_field")));
    layout->addLayout(form);
    QLabel *conclusion = label(QStringLiteral("conclusion_text"));
    conclusion->setWordWrap(true);
    conclusion->setMaximumWidth(320);
    layout->addWidget(conclusion);
    auto *picture = new DSStatisticalTestView;
    picture->setObjectName(QStringLiteral("visualization_view"));
    picture->setMinimumSize(300, 120);
    layout->addWidget(picture);
    return popover;
}

QObjectList buildBottomLine(QObject *)
{
    return {bottomLineView(), diagnosticsPopover()};
}

} // namespace

void DSBottomLineNib::registerNib()
{
    DSNib::registerNib(QStringLiteral("DSStatDocumentBottomLine"), buildBottomLine);
}

DSBottomLineNib::Outlets DSBottomLineNib::bind(const QObjectList &objects)
{
    return {
        .theBottomLineView = ds_bind_outlet<QWidget>(objects, "the_bottom_line_view"),
        .theBottomLineFriendlyText = ds_bind_outlet<QLabel>(objects, "the_bottom_line_friendly_text"),
        .theBottomLineNeutralText = ds_bind_outlet<QLabel>(objects, "the_bottom_line_neutral_text"),
        .theBottomLineInfo = ds_bind_outlet<QLabel>(objects, "the_bottom_line_info"),
        .theBottomLineInfoButton = ds_bind_outlet<QToolButton>(objects, "the_bottom_line_info_button"),
        .diagnosticsPopover = ds_bind_outlet<DSPopover>(objects, "diagnostics_popover"),
        .testNameField = ds_bind_outlet<QLabel>(objects, "test_name_field"),
        .statisticValueField = ds_bind_outlet<QLabel>(objects, "statistic_value_field"),
        .criticalValueLabel = ds_bind_outlet<QLabel>(objects, "critical_value_label"),
        .criticalValueField = ds_bind_outlet<QLabel>(objects, "critical_value_field"),
        .isSignificantLabel = ds_bind_outlet<QLabel>(objects, "is_significant_label"),
        .isSignificantField = ds_bind_outlet<QLabel>(objects, "is_significant_field"),
        .pValueField = ds_bind_outlet<QLabel>(objects, "p_value_field"),
        .conclusionText = ds_bind_outlet<QLabel>(objects, "conclusion_text"),
        .visualizationView = ds_bind_outlet<DSStatisticalTestView>(objects, "visualization_view"),
    };
}
