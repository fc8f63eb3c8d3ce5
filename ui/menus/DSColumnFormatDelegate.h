#pragma once

#include "ui/DSNibController.h"
#include "ui/document/DSDocumentContextPointer.h"
#include "ui/menus/DSColumnFormatNib.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class DSAggregation;
class DSColumn;
class DSColumnCategory;
class DSDocumentContext;
class DSMainWindowTracker;
class DSNumberFormatter;
class DSTable;
class DSTextFormatter;
class QAbstractButton;
class QWidget;

// The column-format inspector: one floating tool window for the whole
// application that edits the display formats of what is selected in the
// main window's document: the number format (style, decimals, grouping,
// duration units) and text format (case, word and character limits,
// ellipsis) of the selected columns (or of the pivot pane's selected
// aggregations, or of the Predict view's outcome), and the colour of the
// summary's selected category through a hue ring. Each change is written
// straight into the stored formatters of every selected item as one undo
// step, and the document refreshes. No apply step.
//
// The document is always the main window's (the active document window, or
// the last one that was active while a window of its own, such as this
// one, is in front), never a fixed one.
//
// Main thread only. One for the application.
class DSColumnFormatDelegate : public DSNibController
{
public:
    // Which of the four panels, which share one place, shows.
    enum class Panel { None, Format, Color, Message, AddLabel };

    DSColumnFormatDelegate();
    ~DSColumnFormatDelegate() override;

    QString nibName() const override { return QStringLiteral("ColumnFormat"); }
    QWidget *window() const override;

    // The document the inspector edits, or null.
    DSDocumentContext *document() const;
    // Chooses the panel, the title and the control states for the main
    // window's document; a document window that refreshed becomes the
    // inspector's document when it is in front or there is none.
    virtual void refreshViewForDocument(DSDocumentContext *document);
    Panel shown_panel() const { return m_panel; }

    // What the inspector edits in the document (none without one):
    // the selected columns, else the summary's active column when the
    // summary shows one, else the predicted outcome's column while the
    // Predict view shows;
    static QList<DSColumn *> selectedColumnsForDocument(DSDocumentContext *document);
    // the selected aggregations of the pivot pane while it shows (the
    // number and text formatters below are then theirs, not the columns');
    static QList<DSAggregation *> selectedAggregationsForDocument(DSDocumentContext *document);
    // the number formatters of those that are numeric;
    static QList<DSNumberFormatter *> selectedNumberFormattersForDocument(DSDocumentContext *document);
    // the text formatters of those that are not numeric or are treated as
    // categories.
    static QList<DSTextFormatter *> selectedTextFormattersForDocument(DSDocumentContext *document);

    // The controls' actions. Each writes every selected formatter in one
    // undo group, then refreshes the document.
    void setNumberStyle(int style);
    void toggleShowThousandsSeparator(bool on);
    void toggleShowDecimalValues(bool on);
    void toggleApplyMinimumDecimalValues(bool on);
    // minimum := v; a maximum below v is raised to v; the minimum applies.
    void setMinimumDecimalValues(int v);
    // maximum := v; a minimum above v is lowered to v.
    void setMaximumDecimalValues(int v);
    void setDurationUnitsStyle(int style);
    // A unit bit (tag) joins or leaves the allowed units; tag 0 is the
    // fractional seconds, kept as the decimals flag.
    void setDurationAllowedUnits(int tag, bool on);
    void toggleApplyCaseTransformation(bool on);
    void setCaseTransformation(int transformation);
    void toggleApplyWordLimit(bool on);
    void setWordLimit(int limit);
    void toggleApplyCharacterLimit(bool on);
    void setCharacterLimit(int limit);
    void toggleAddEllipses(bool on);
    // The summary's selected category gets the typed label.
    void addLabel();
    // Every unlabelled category of the active column whose value is a number
    // gets the number spelled out in words as its label.
    void addAllLabels();
    // The summary's selected category takes the hue (by its display text, in
    // the table's label colours): every column showing that text recolours.
    void pickHue(double hue);

    // The number spelled out in words in the user's locale (3: "three").
    static QString spelledOut(double value);

    // The inspector's widgets, all null until its window is built.
    const DSColumnFormatNib::Outlets &outlets() const { return m_ui; }
    QWidget *panel(Panel panel) const;
    QAbstractButton *duration_allow_checkbox(int tag) const;

    // Forgets the widgets, then the base releases them.
    void teardown() override;

protected:
    void didLoadNib() override;
    void unregisterObservers() override;

private:
    // The main window's document while it is open, or null.
    DSDocumentContext *mainDocument() const;
    // The summary's selected category of the document, or null.
    std::shared_ptr<DSColumnCategory> selectedCategory() const;
    void showPanel(Panel panel);
    void refreshNumberControls(const QList<DSNumberFormatter *> &formatters);
    void refreshTextControls(const QList<DSTextFormatter *> &formatters);
    void disableNumberControls();
    void disableTextControls();
    // Runs change as one undo step of the document's store, then refreshes
    // the document.
    void edit(const std::function<void(DSDocumentContext *)> &change);
    void editNumbers(const std::function<void(DSNumberFormatter *)> &change);
    void editTexts(const std::function<void(DSTextFormatter *)> &change);
    void labelCategory(DSColumnCategory *category, const QString &label);
    void connectControls();

    DSColumnFormatNib::Outlets m_ui{};
    DSDocumentContextPointer m_document;
    Panel m_panel = Panel::None;
    bool m_refreshing = false;
    std::unique_ptr<DSMainWindowTracker> m_mainWindow;
};
