#pragma once

#include <QString>

// The ids of the panes the window makes (DSPaneInfo::id), where every
// folder of ui/ may read them: each pane's class takes its paneId from
// here, and code below ui/panes/ reaches a pane by them
// (DSDocumentContext::pane()). A rename is one line, and nothing that
// reaches a pane by its id can miss it silently.
namespace DSPaneIds {
inline const QString records = QStringLiteral("raw_data");
inline const QString summary = QStringLiteral("summary");
inline const QString model = QStringLiteral("model");
inline const QString pivot = QStringLiteral("pivot");
inline const QString predict = QStringLiteral("predict");
} // namespace DSPaneIds
