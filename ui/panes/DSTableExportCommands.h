#pragma once

#include "model/DSError.h"
#include "ui/document/DSDocumentContextPointer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class DSStatDocumentSubview;
class DSDocumentContext;
class QTableView;
class QTreeView;
class QWidget;

// The Table menu's exports of the summary pane: the covariate outline as
// comma-separated values, the summary picture and the covariate picture as
// PNG or PDF; the Predict view's export of the model pane's predictions
// table as comma-separated values; and the pictures' own exports, from
// their context menus. Each asks for the file in a save panel
// ("export_panel", Qt's own panel under the document window) and writes it
// whole or not at all; a failure is presented on the document, never taken
// for success.
//
// Main thread only. The document (not owned) may go away; the commands then
// do nothing.
class DSTableExportCommands
{
public:
    explicit DSTableExportCommands(DSDocumentContext *document);

    // Whether the active table has an active column and shows its summary
    // charts (the covariate table and summary picture exports).
    bool canExportSummary() const;
    // Whether, beyond that, the covariate picture has a painter for the
    // table's column and covariate selections.
    bool canExportCovariateImage() const;

    void exportCovariateTable();
    void exportSummaryImage();
    void exportCovariateImage();

    // The file formats a picture is written in.
    enum class PictureFormat { PNG, PDF };
    // Asks for a file of one of the formats (the panel offers them in that
    // order and proposes the first) and writes the picture to it whole;
    // nothing without a picture or when the panel is cancelled.
    void exportPicture(DSStatDocumentSubview *picture, const QString &title,
                       const QList<PictureFormat> &formats = {PictureFormat::PNG, PictureFormat::PDF});
    // The predictions of the active model as the model pane's predictions
    // table lists them; nothing without an active model.
    void exportPredictionsTable();

    // The rows the outline shows (children of expanded rows under their
    // parent) under a header of its visible columns' titles, each cell as
    // it is displayed (a check box as "yes" or "no"), quoted where a field
    // holds a comma, a quote or a line break; lines end in CRLF.
    static QByteArray outlineCSV(const QTreeView *outline);
    // The same of a table view's shown rows.
    static QByteArray tableCSV(const QTableView *table);
    // Writes the picture as PNG, or as PDF when the path ends in ".pdf"
    // (any case); the error says which file could not be written.
    static std::optional<DSError> writePicture(DSStatDocumentSubview *picture, const QString &path);

private:
    // The path the user chose in the save panel, with the first extension
    // added when the name has none of them; empty when cancelled.
    QString chooseExportPath(const QString &title, const QString &suggestedName, const QStringList &filters,
                             const QStringList &extensions) const;
    // Asks for a CSV file and writes the bytes to it whole.
    void exportCSV(const QString &title, const QString &suggestedName, const QByteArray &csv);

    DSDocumentContextPointer m_document;
};
