/*
 * Turns what a table or outline shows into CSV bytes, or a picture into a PNG or PDF, and saves it
 * where the user chooses. The export commands look up their panes through the document when called
 * and return silently if there is nothing to export. CSV text is complete in memory before the
 * save panel opens; the header walk fixes the list of columns that the rows then follow. Both
 * routes get their file from chooseExportPath(), where an empty path means cancelled, and report a
 * failed write through presentError().
 */
#include "ui/panes/DSTableExportCommands.h"

#include "model/DSColumnSelection.h"
#include "model/DSTable.h"
#include "regression/DSRegressionModel.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/panes/DSCovariateViewDelegate.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/panes/DSResultsTableView.h"
#include "ui/panes/DSSummaryViewDelegate.h"
#include "ui/document/DSDocumentContext.h"
#include "ui/pictures/DSCovariatePictureView.h"
#include "ui/pictures/DSStatPictureView.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMainWindow>
#include <QSaveFile>
#include <QTableView>
#include <QTreeView>

#include <algorithm>
#include <memory>

namespace {

// The general domain's code of a file that could not be written.
constexpr int kFileWriteError = 1;

DSSummaryViewDelegate *summaryOf(DSDocumentContext *document)
{
    return document ? document->paneOf<DSSummaryViewDelegate>() : nullptr;
}

DSCovariateViewDelegate *covariatesOf(DSDocumentContext *document)
{
    DSSummaryViewDelegate *summary = summaryOf(document);
    return summary ? summary->covariate_delegate() : nullptr;
}

// Text without a comma, quote or line break passes through unchanged. Otherwise the inner quotes
// are doubled before the outer pair is added, since the outer ones must stay single: say "hi"
// becomes "say ""hi""".
QByteArray csvField(const QString &text)
{
    static const QString needsQuotes = QStringLiteral(",\"\r\n");
    const bool quote = std::any_of(text.begin(), text.end(), [](QChar c) { return needsQuotes.contains(c); });
    if (!quote)
        return text.toUtf8();
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return '"' + quoted.toUtf8() + '"';
}

void appendLine(QByteArray &csv, const QStringList &fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            csv += ',';
        csv += csvField(fields[i]);
    }
    csv += "\r\n";
}

QString cellText(const QModelIndex &cell)
{
    // The check state is asked for first, because a check box cell may have no display text to
    // export. Anything but unchecked reads "yes", a partly checked box included.
    const QVariant check = cell.data(Qt::CheckStateRole);
    if (check.isValid())
        return check.value<Qt::CheckState>() == Qt::Unchecked ? QStringLiteral("no") : QStringLiteral("yes");
    return cell.data(Qt::DisplayRole).toString();
}

// The header's shown columns in the order it shows them; their titles
// become the first line.
QList<int> appendHeader(const QHeaderView *header, const QAbstractItemModel *model, QByteArray &csv)
{
    // Holds logical columns in visual order, so cells fetched by these numbers line up with the
    // titles. If the header shows logical columns 2, 0, 1 and column 0 is hidden, the list is 2,
    // 1.
    QList<int> columns;
    QStringList titles;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        columns << column;
        titles << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    appendLine(csv, titles);
    return columns;
}

// The shown rows under `parent`, depth first.
void appendRows(const QTreeView *outline, const QList<int> &columns, const QModelIndex &parent, QByteArray &csv)
{
    const QAbstractItemModel *model = outline->model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        if (outline->isRowHidden(row, parent))
            continue;
        QStringList fields;
        for (int column : columns)
            fields << cellText(model->index(row, column, parent));
        appendLine(csv, fields);
        // Expansion and child rows belong to the index in column 0, whichever columns are shown or
        // come first in the header.
        const QModelIndex item = model->index(row, 0, parent);
        // Children are visited right after their parent's line, and those of a collapsed row are
        // left out with their whole subtree.
        if (outline->isExpanded(item))
            appendRows(outline, columns, item, csv);
    }
}

DSError unwritable(const QString &path, const QString &reason)
{
    // Both values go into one arg() call, which replaces the markers in a single pass. With two
    // chained calls, a file name containing "%2" would itself be filled with the reason.
    return ds_make_error(kFileWriteError, QObject::tr("The file “%1” could not be written. %2")
                                                .arg(QFileInfo(path).fileName(), reason));
}

} // namespace

DSTableExportCommands::DSTableExportCommands(DSDocumentContext *document) : m_document(document)
{
}

bool DSTableExportCommands::canExportSummary() const
{
    DSTable *table = m_document ? m_document->active_table() : nullptr;
    return table && table->active_column() && table->showSummaryCharts();
}

bool DSTableExportCommands::canExportCovariateImage() const
{
    DSCovariateViewDelegate *covariates = covariatesOf(m_document);
    DSCovariatePictureView *picture = covariates ? covariates->covariate_picture() : nullptr;
    DSTable *table = m_document ? m_document->active_table() : nullptr;
    // The null tests must come first: the selections are dereferenced to ask for the painter.
    return picture && table && table->showSummaryCharts() &&
           picture->painterForColumns(*table->column_selection(), *table->covariate_selection());
}

QByteArray DSTableExportCommands::outlineCSV(const QTreeView *outline)
{
    QByteArray csv;
    const QAbstractItemModel *model = outline ? outline->model() : nullptr;
    if (!model)
        return csv;
    // The nested call runs before appendRows() is entered, so the title line is already in csv
    // when the rows are added. Both write to the same array by reference.
    appendRows(outline, appendHeader(outline->header(), model, csv), QModelIndex(), csv);
    return csv;
}

QByteArray DSTableExportCommands::tableCSV(const QTableView *table)
{
    QByteArray csv;
    const QAbstractItemModel *model = table ? table->model() : nullptr;
    if (!model)
        return csv;
    const QList<int> columns = appendHeader(table->horizontalHeader(), model, csv);
    for (int row = 0; row < model->rowCount(); ++row) {
        if (table->isRowHidden(row))
            continue;
        QStringList fields;
        for (int column : columns)
            fields << cellText(model->index(row, column));
        appendLine(csv, fields);
    }
    return csv;
}

std::optional<DSError> DSTableExportCommands::writePicture(DSStatDocumentSubview *picture, const QString &path)
{
    // The path alone decides the format, not the filter picked in the panel: "plot.PDF" is written
    // as a PDF even if the PNG filter was selected.
    const bool pdf = path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
    const bool written = pdf ? picture->writePDFToURL(path) : picture->writePNGToURL(path, false);
    if (written)
        return std::nullopt;
    return unwritable(path, QObject::tr("Check that its folder exists and can be written to."));
}

QString DSTableExportCommands::chooseExportPath(const QString &title, const QString &suggestedName,
                                                const QStringList &filters, const QStringList &extensions) const
{
    // Callers must have checked m_document, and extensions must not be empty, because first() is
    // called on it below. The two lists run in parallel: filters[i] describes extensions[i].
    auto panel = std::make_unique<QFileDialog>(m_document->document_window());
    panel->setObjectName(QStringLiteral("export_panel"));
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setWindowTitle(title);
    panel->setNameFilters(filters);
    panel->selectFile(suggestedName + QLatin1Char('.') + extensions.first());
    if (panel->exec() != QDialog::Accepted || panel->selectedFiles().isEmpty())
        return {};
    QString path = panel->selectedFiles().first();
    const QString suffix = QFileInfo(path).suffix().toLower();
    // The suffix is compared in lower case, so "chart.PNG" is kept as typed. An unlisted suffix is
    // treated as part of the name: "chart.v2" with the PDF filter chosen becomes "chart.v2.pdf".
    if (!extensions.contains(suffix)) {
        // The extension of the chosen filter, else the first.
        const qsizetype chosen = filters.indexOf(panel->selectedNameFilter());
        // An unknown filter gives index -1, for which value() returns the fallback.
        path += QLatin1Char('.') + extensions.value(chosen, extensions.first());
    }
    return path;
}

void DSTableExportCommands::exportCovariateTable()
{
    DSCovariateViewDelegate *covariates = covariatesOf(m_document);
    // canExportSummary() also guarantees the active table and column that the suggested name
    // dereferences.
    if (!covariates || !canExportSummary())
        return;
    exportCSV(QObject::tr("Export Covariate Table"),
              QObject::tr("%1 covariates").arg(m_document->active_table()->active_column()->name()),
              outlineCSV(covariates->covariates_table()));
}

void DSTableExportCommands::exportPredictionsTable()
{
    DSTable *table = m_document ? m_document->active_table() : nullptr;
    DSRegressionModel *model = table ? table->active_model() : nullptr;
    auto *pane = m_document ? m_document->paneOf<DSModelViewDelegate>() : nullptr;
    if (!model || !pane || !pane->results_table())
        return;
    // The table lists what the model holds now.
    pane->refreshResults(nullptr);
    exportCSV(QObject::tr("Export Predictions"), QObject::tr("%1 predictions").arg(model->name()),
              tableCSV(pane->results_table()));
}

void DSTableExportCommands::exportCSV(const QString &title, const QString &suggestedName, const QByteArray &csv)
{
    const QString path = chooseExportPath(title, suggestedName, {QObject::tr("Comma-separated values (*.csv)")},
                                          {QStringLiteral("csv")});
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and puts it in place only on commit(). A failed open, a
    // short write or a failed commit therefore leaves an existing file at the path untouched, and
    // any of the three ends in the error below.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
        m_document->presentError(unwritable(path, file.errorString()));
}

void DSTableExportCommands::exportSummaryImage()
{
    DSSummaryViewDelegate *summary = summaryOf(m_document);
    // The picture itself may still be null here; exportPicture() checks for that.
    if (summary && canExportSummary())
        exportPicture(summary->stat_picture(), QObject::tr("Export Summary Image"));
}

void DSTableExportCommands::exportCovariateImage()
{
    // The condition is tested again at the moment of the command, as the selections may have
    // changed since a menu item was enabled.
    DSCovariateViewDelegate *covariates = covariatesOf(m_document);
    if (covariates && canExportCovariateImage())
        exportPicture(covariates->covariate_picture(), QObject::tr("Export Covariate Image"));
}

void DSTableExportCommands::exportPicture(DSStatDocumentSubview *picture, const QString &title,
                                          const QList<PictureFormat> &formats)
{
    if (!picture || !m_document || formats.isEmpty())
        return;
    // Filled in step, so a filter's position finds its extension in chooseExportPath().
    QStringList filters, extensions;
    for (PictureFormat format : formats) {
        const bool pdf = format == PictureFormat::PDF;
        filters << (pdf ? QObject::tr("PDF document (*.pdf)") : QObject::tr("PNG image (*.png)"));
        extensions << (pdf ? QStringLiteral("pdf") : QStringLiteral("png"));
    }
    const QString path = chooseExportPath(title, picture->suggestedFileName(), filters, extensions);
    if (path.isEmpty())
        return;
    // writePicture() reads the format back from the extension. With PNG as the only format, typing
    // "plot.pdf" yields "plot.pdf.png", so a format that was not offered is not written.
    if (std::optional<DSError> error = writePicture(picture, path))
        m_document->presentError(*error);
}
