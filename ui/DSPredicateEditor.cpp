#include "ui/DSPredicateEditor.h"

#include "platform/predicate/DSCompoundPredicate.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

struct DSPredicateEditor::Row
{
    QWidget *widget = nullptr;
    QComboBox *key = nullptr;
    QComboBox *op = nullptr;
    QComboBox *popup = nullptr;
    QLineEdit *text = nullptr;
    // A duration's unit; a time of day's hour and minute.
    QComboBox *units = nullptr;
    QTimeEdit *time = nullptr;
    QLabel *rawText = nullptr;
    QToolButton *add = nullptr;
    QToolButton *remove = nullptr;
    // A group's type pop-up and its words.
    QComboBox *compoundType = nullptr;
    QLabel *compoundLabel = nullptr;
    QMenu *addMenu = nullptr;
    // The template in use, or -1 for a read-only row of raw.
    int templateIndex = -1;
    DSPredicatePtr raw;
    int depth = 0;
    bool compound = false;
};

namespace {

// Each level of a group indents its rows by this much.
constexpr int k_indent = 20;

QString compoundTitle(DSCompoundPredicateType type)
{
    switch (type) {
    case DSCompoundPredicateType::And: return QStringLiteral("All");
    case DSCompoundPredicateType::Or: return QStringLiteral("Any");
    case DSCompoundPredicateType::Not: return QStringLiteral("None");
    }
    return QString();
}

} // namespace

DSPredicateEditor::DSPredicateEditor(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(2);
    m_layout->addStretch(1);
}

DSPredicateEditor::~DSPredicateEditor() = default;

QString DSPredicateEditor::operatorTitle(DSPredicateOperatorType type)
{
    switch (type) {
    case DSPredicateOperatorType::LessThan: return QStringLiteral("is less than");
    case DSPredicateOperatorType::LessThanOrEqualTo: return QStringLiteral("is less than or equal to");
    case DSPredicateOperatorType::GreaterThan: return QStringLiteral("is greater than");
    case DSPredicateOperatorType::GreaterThanOrEqualTo: return QStringLiteral("is greater than or equal to");
    case DSPredicateOperatorType::EqualTo: return QStringLiteral("is");
    case DSPredicateOperatorType::NotEqualTo: return QStringLiteral("is not");
    case DSPredicateOperatorType::BeginsWith: return QStringLiteral("begins with");
    case DSPredicateOperatorType::EndsWith: return QStringLiteral("ends with");
    case DSPredicateOperatorType::Contains: return QStringLiteral("contains");
    default: return DSComparisonPredicate::operatorText(type);
    }
}

void DSPredicateEditor::setRowTemplates(QList<DSPredicateEditorRowTemplate> templates)
{
    clear();
    m_templates = std::move(templates);
}

void DSPredicateEditor::setCompoundTypes(QList<DSCompoundPredicateType> types)
{
    clear();
    m_compoundTypes = std::move(types);
}

void DSPredicateEditor::clear()
{
    for (auto &row : std::exchange(m_rows, {}))
        discardRowWidget(row->widget);
}

void DSPredicateEditor::discardRowWidget(QWidget *widget)
{
    // The row may be gone because of its own control's signal (a key chosen,
    // a value typed and tabbed out of, its remove button) whose emitter
    // carries on once its receivers return: the widgets leave the editor now
    // and are deleted from the event loop, silent until then.
    m_layout->removeWidget(widget);
    for (QWidget *part : widget->findChildren<QWidget *>())
        part->blockSignals(true);
    widget->hide();
    widget->deleteLater();
}

int DSPredicateEditor::rowCount() const
{
    return int(m_rows.size());
}

int DSPredicateEditor::rowIndex(const Row *row) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].get() == row)
            return int(i);
    return -1;
}

DSPredicateEditor::Row *DSPredicateEditor::insertRow(int at, int depth)
{
    auto row = std::make_unique<Row>();
    Row *made = row.get();
    made->widget = new QWidget(this);
    made->depth = depth;
    auto *layout = new QHBoxLayout(made->widget);
    layout->setContentsMargins(depth * k_indent, 0, 0, 0);
    made->compoundType = new QComboBox;
    for (DSCompoundPredicateType type : m_compoundTypes)
        made->compoundType->addItem(compoundTitle(type), int(type));
    made->compoundType->hide();
    made->compoundLabel = new QLabel(QStringLiteral("of the following are true"));
    made->compoundLabel->hide();
    layout->addWidget(made->compoundType);
    layout->addWidget(made->compoundLabel);
    made->key = new QComboBox;
    made->op = new QComboBox;
    made->popup = new QComboBox;
    made->text = new QLineEdit;
    made->units = new QComboBox;
    made->time = new QTimeEdit;
    made->time->setDisplayFormat(QStringLiteral("HH:mm"));
    made->units->hide();
    made->time->hide();
    made->rawText = new QLabel;
    made->add = new QToolButton;
    made->add->setText(QStringLiteral("+"));
    made->remove = new QToolButton;
    made->remove->setText(QStringLiteral("−"));
    made->text->setMinimumWidth(120);
    made->popup->setMinimumWidth(120);
    for (QWidget *part : {static_cast<QWidget *>(made->key), static_cast<QWidget *>(made->op),
                          static_cast<QWidget *>(made->popup), static_cast<QWidget *>(made->text),
                          static_cast<QWidget *>(made->units), static_cast<QWidget *>(made->time),
                          static_cast<QWidget *>(made->rawText)})
        layout->addWidget(part);
    layout->addStretch(1);
    layout->addWidget(made->remove);
    layout->addWidget(made->add);
    QStringList keys;
    for (const DSPredicateEditorRowTemplate &t : m_templates)
        if (!keys.contains(t.key))
            keys << t.key;
    made->key->addItems(keys);
    QObject::connect(made->key, &QComboBox::currentTextChanged, this, [this, made](const QString &key) {
        chooseKey(made, key);
    });
    QObject::connect(made->op, &QComboBox::currentIndexChanged, this, [this, made](int index) {
        if (index >= 0)
            chooseOperator(made, DSPredicateOperatorType(made->op->itemData(index).toInt()));
    });
    QObject::connect(made->add, &QToolButton::clicked, this, [this, made] {
        addRow(rowIndex(made));
        Q_EMIT predicateEdited();
    });
    if (!m_compoundTypes.isEmpty()) {
        made->addMenu = new QMenu(made->add);
        made->addMenu->addAction(QStringLiteral("Add Condition"), this, [this, made] {
            addRow(rowIndex(made));
            Q_EMIT predicateEdited();
        });
        made->addMenu->addAction(QStringLiteral("Add Group"), this, [this, made] {
            addCompoundRow(rowIndex(made));
            Q_EMIT predicateEdited();
        });
        made->add->setMenu(made->addMenu);
        made->add->setPopupMode(QToolButton::MenuButtonPopup);
        // The outer group stays: the editor is emptied by its conditions.
        made->remove->setVisible(depth > 0);
    }
    // The editor outlives the row the button goes with.
    QObject::connect(made->remove, &QToolButton::clicked, this, [this, made] {
        removeRow(rowIndex(made));
        Q_EMIT predicateEdited();
    });
    // Every user edit of the row announces itself once the row shows it.
    for (QComboBox *choice : {made->compoundType, made->key, made->op, made->popup, made->units})
        QObject::connect(choice, &QComboBox::activated, this, &DSPredicateEditor::predicateEdited);
    QObject::connect(made->text, &QLineEdit::editingFinished, this, &DSPredicateEditor::predicateEdited);
    QObject::connect(made->time, &QTimeEdit::editingFinished, this, &DSPredicateEditor::predicateEdited);
    made->widget->setEnabled(m_editable);
    const int place = at < 0 || at > rowCount() ? rowCount() : at;
    m_layout->insertWidget(place, made->widget);
    // A layout shows a widget added to a visible parent only later, from the event loop.
    made->widget->show();
    m_rows.insert(m_rows.begin() + place, std::move(row));
    return made;
}

void DSPredicateEditor::chooseKey(Row *row, const QString &key)
{
    const QSignalBlocker blocker(row->op);
    row->op->clear();
    QList<DSPredicateOperatorType> offered;
    for (const DSPredicateEditorRowTemplate &t : m_templates)
        if (t.key == key)
            for (DSPredicateOperatorType type : t.operators)
                if (!offered.contains(type)) {
                    offered << type;
                    row->op->addItem(operatorTitle(type), int(type));
                }
    if (!offered.isEmpty())
        chooseOperator(row, offered.first());
}

void DSPredicateEditor::chooseOperator(Row *row, DSPredicateOperatorType type)
{
    const QString key = row->key->currentText();
    int chosen = -1;
    for (int i = 0; i < m_templates.size() && chosen < 0; ++i)
        if (m_templates[i].key == key && m_templates[i].operators.contains(type))
            chosen = i;
    {
        const QSignalBlocker blocker(row->op);
        row->op->setCurrentIndex(row->op->findData(int(type)));
    }
    if (chosen == row->templateIndex)
        return;
    row->templateIndex = chosen;
    const DSPredicateEditorRowTemplate *t = chosen >= 0 ? &m_templates[chosen] : nullptr;
    const bool popup = t && t->isPopup();
    const bool picker = t && !popup && t->timeOfDayPicker;
    row->popup->setVisible(popup);
    row->text->setVisible(t && !popup && !picker);
    row->time->setVisible(picker);
    row->units->setVisible(t && !popup && !t->units.isEmpty());
    row->popup->clear();
    row->units->clear();
    if (t && t->valueWidth > 0) {
        row->text->setMinimumWidth(0);
        row->text->setFixedWidth(t->valueWidth);
    } else {
        row->text->setMinimumWidth(120);
        row->text->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    if (popup)
        for (const DSPredicateValue &value : t->popupValues)
            row->popup->addItem(t->format(value));
    if (t)
        for (const DSPredicateEditorRowTemplate::Unit &unit : t->units)
            row->units->addItem(unit.title, unit.tag);
}

void DSPredicateEditor::showComparison(Row *row, const DSComparisonPredicate &comparison)
{
    row->key->setCurrentText(comparison.leftExpression().fieldName());
    chooseKey(row, row->key->currentText());
    chooseOperator(row, comparison.predicateOperatorType());
    const DSPredicateEditorRowTemplate &t = m_templates[row->templateIndex];
    const DSPredicateValue &value = comparison.rightExpression().constantValue();
    if (t.isPopup()) {
        row->popup->setCurrentIndex(int(t.popupValues.indexOf(value)));
    } else if (t.timeOfDayPicker) {
        const double seconds = value.kind() == DSPredicateValue::Kind::Date ? value.dateValue() : 0;
        row->time->setTime(QTime::fromMSecsSinceStartOfDay(int(std::fmod(seconds, 86400.0) * 1000)));
    } else if (!t.units.isEmpty() && t.toShownUnit) {
        const auto [shown, unit] = t.toShownUnit(value);
        row->units->setCurrentIndex(unit);
        row->text->setText(t.format(shown));
    } else {
        row->text->setText(t.format(value));
    }
}

void DSPredicateEditor::showMember(Row *row, const DSPredicatePtr &member)
{
    const DSComparisonPredicate *comparison = member->asComparison();
    const bool shown = comparison && std::any_of(m_templates.begin(), m_templates.end(),
                                                 [&](const auto &t) { return t.matches(*comparison); });
    if (shown) {
        // The first template that shows the whole comparison, not just its key.
        for (int i = 0; i < m_templates.size(); ++i)
            if (m_templates[i].matches(*comparison)) {
                row->key->setCurrentText(m_templates[i].key);
                chooseKey(row, m_templates[i].key);
                break;
            }
        showComparison(row, *comparison);
        row->rawText->hide();
    } else {
        row->raw = member;
        for (QWidget *part : {static_cast<QWidget *>(row->key), static_cast<QWidget *>(row->op),
                              static_cast<QWidget *>(row->popup), static_cast<QWidget *>(row->text)})
            part->hide();
        row->rawText->setText(member->toString());
    }
}

void DSPredicateEditor::makeCompound(Row *row, DSCompoundPredicateType type)
{
    row->compound = true;
    for (QWidget *part : {static_cast<QWidget *>(row->key), static_cast<QWidget *>(row->op),
                          static_cast<QWidget *>(row->popup), static_cast<QWidget *>(row->text),
                          static_cast<QWidget *>(row->units), static_cast<QWidget *>(row->time),
                          static_cast<QWidget *>(row->rawText)})
        part->hide();
    row->compoundType->show();
    row->compoundLabel->show();
    row->compoundType->setCurrentIndex(row->compoundType->findData(int(type)));
}

int DSPredicateEditor::showNode(const DSPredicatePtr &predicate, int at, int depth)
{
    const DSCompoundPredicate *compound = predicate->asCompound();
    if (compound && m_compoundTypes.contains(compound->compoundPredicateType())) {
        makeCompound(insertRow(at, depth), compound->compoundPredicateType());
        int next = at + 1;
        for (const DSPredicatePtr &member : compound->subpredicates())
            next = showNode(member, next, depth + 1);
        return next;
    }
    showMember(insertRow(at, depth), predicate);
    return at + 1;
}

void DSPredicateEditor::setObjectValue(const DSPredicatePtr &predicate)
{
    clear();
    if (!predicate)
        return;
    if (!m_compoundTypes.isEmpty()) {
        const DSCompoundPredicate *compound = predicate->asCompound();
        if (compound && m_compoundTypes.contains(compound->compoundPredicateType()))
            showNode(predicate, 0, 0);
        else
            showNode(DSCompoundPredicate::andPredicate({predicate}), 0, 0);
        return;
    }
    std::vector<DSPredicatePtr> members;
    if (const DSCompoundPredicate *compound = predicate->asCompound())
        members = compound->subpredicates();
    else
        members.push_back(predicate);
    for (const DSPredicatePtr &member : members)
        showMember(insertRow(-1), member);
}

int DSPredicateEditor::subtreeEnd(int row) const
{
    int end = row + 1;
    while (end < rowCount() && m_rows[size_t(end)]->depth > m_rows[size_t(row)]->depth)
        ++end;
    return end;
}

std::pair<int, int> DSPredicateEditor::placeAfter(int after) const
{
    if (m_compoundTypes.isEmpty() || after < 0 || after >= rowCount())
        return {after < 0 ? -1 : after + 1, 0};
    const Row &row = *m_rows[size_t(after)];
    if (row.compound)
        return {after + 1, row.depth + 1};
    return {after + 1, row.depth};
}

void DSPredicateEditor::addRow(int after)
{
    if (m_templates.isEmpty())
        return;
    if (!m_compoundTypes.isEmpty() && m_rows.empty()) {
        makeCompound(insertRow(0, 0), m_compoundTypes.first());
        after = 0;
    } else if (!m_compoundTypes.isEmpty() && after < 0) {
        after = 0;
    }
    const auto [at, depth] = placeAfter(after);
    Row *row = insertRow(at, depth);
    row->rawText->hide();
    chooseKey(row, row->key->currentText());
}

void DSPredicateEditor::addCompoundRow(int after)
{
    if (m_compoundTypes.isEmpty() || m_templates.isEmpty())
        return;
    if (m_rows.empty()) {
        addRow(-1);
        return;
    }
    const auto [at, depth] = placeAfter(after < 0 ? 0 : after);
    makeCompound(insertRow(at, depth), DSCompoundPredicateType::And);
    addRow(at);
}

void DSPredicateEditor::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    const int end = m_compoundTypes.isEmpty() ? row + 1 : subtreeEnd(row);
    for (int i = row; i < end; ++i)
        discardRowWidget(m_rows[size_t(i)]->widget);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + end);
}

int DSPredicateEditor::rowDepth(int row) const
{
    return m_rows.at(size_t(row))->depth;
}

bool DSPredicateEditor::rowIsCompound(int row) const
{
    return m_rows.at(size_t(row))->compound;
}

QComboBox *DSPredicateEditor::rowCompoundButton(int row) const
{
    return m_rows.at(size_t(row))->compoundType;
}

QMenu *DSPredicateEditor::rowAddMenu(int row) const
{
    return m_rows.at(size_t(row))->addMenu;
}

DSPredicatePtr DSPredicateEditor::rowPredicate(const Row &row) const
{
    if (row.raw || row.templateIndex < 0)
        return row.raw;
    const DSPredicateEditorRowTemplate &t = m_templates[row.templateIndex];
    const auto type = DSPredicateOperatorType(row.op->currentData().toInt());
    DSPredicateValue value;
    if (t.isPopup())
        value = t.popupValues.value(row.popup->currentIndex());
    else if (t.timeOfDayPicker)
        value = DSPredicateValue::fromDate(row.time->time().msecsSinceStartOfDay() / 1000.0);
    else
        value = t.parse(row.text->text()).value_or(DSPredicateValue::fromString(row.text->text()));
    if (!t.isPopup() && !t.units.isEmpty() && t.fromShownUnit)
        value = t.fromShownUnit(value, row.units->currentIndex());
    return DSPredicateEditorRowTemplate::comparison(t.key, type, value);
}

DSPredicatePtr DSPredicateEditor::treeNode(int row, int *next) const
{
    const Row &r = *m_rows[size_t(row)];
    *next = row + 1;
    if (!r.compound)
        return rowPredicate(r);
    std::vector<DSPredicatePtr> members;
    while (*next < rowCount() && m_rows[size_t(*next)]->depth > r.depth)
        if (DSPredicatePtr member = treeNode(*next, next))
            members.push_back(std::move(member));
    DSCompoundPredicateType type = DSCompoundPredicateType::And;
    DSCompoundPredicate::compoundTypeFromCode(r.compoundType->currentData().toInt(), &type);
    return DSCompoundPredicate::make(type, std::move(members));
}

DSPredicatePtr DSPredicateEditor::objectValue() const
{
    if (!m_compoundTypes.isEmpty()) {
        int next = 0;
        return m_rows.empty() ? nullptr : treeNode(0, &next);
    }
    std::vector<DSPredicatePtr> members;
    for (const auto &row : m_rows)
        if (DSPredicatePtr member = rowPredicate(*row))
            members.push_back(std::move(member));
    return DSCompoundPredicate::orPredicate(std::move(members));
}

void DSPredicateEditor::setEditable(bool editable)
{
    m_editable = editable;
    for (const auto &row : m_rows)
        row->widget->setEnabled(editable);
}

QString DSPredicateEditor::rowText(int row) const
{
    const Row &r = *m_rows.at(size_t(row));
    if (r.compound)
        return r.compoundType->currentText() + QLatin1Char(' ') + r.compoundLabel->text();
    if (r.raw || r.templateIndex < 0)
        return r.rawText->text();
    const DSPredicateEditorRowTemplate &t = m_templates[r.templateIndex];
    QString value = t.isPopup() ? r.popup->currentText() : t.timeOfDayPicker ? r.time->text() : r.text->text();
    if (!t.isPopup() && !t.units.isEmpty())
        value += QLatin1Char(' ') + r.units->currentText();
    return r.key->currentText() + QLatin1Char(' ') + r.op->currentText() + QLatin1Char(' ') + value;
}

QStringList DSPredicateEditor::rowKeys(int row) const
{
    QStringList keys;
    const QComboBox *combo = m_rows.at(size_t(row))->key;
    for (int i = 0; i < combo->count(); ++i)
        keys << combo->itemText(i);
    return keys;
}

QStringList DSPredicateEditor::rowPopupValues(int row) const
{
    QStringList values;
    const Row &r = *m_rows.at(size_t(row));
    if (r.templateIndex >= 0 && m_templates[r.templateIndex].isPopup())
        for (int i = 0; i < r.popup->count(); ++i)
            values << r.popup->itemText(i);
    return values;
}

QComboBox *DSPredicateEditor::rowKeyButton(int row) const
{
    return m_rows.at(size_t(row))->key;
}

QLineEdit *DSPredicateEditor::rowTextField(int row) const
{
    return m_rows.at(size_t(row))->text;
}

QComboBox *DSPredicateEditor::rowUnitsButton(int row) const
{
    return m_rows.at(size_t(row))->units;
}

QTimeEdit *DSPredicateEditor::rowTimePicker(int row) const
{
    return m_rows.at(size_t(row))->time;
}
