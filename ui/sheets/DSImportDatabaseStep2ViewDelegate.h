#pragma once

#include "ui/window/DSStatDocumentViewDelegate.h"

#include <QString>

class DSImportDatabaseSheetDelegate;
class QComboBox;
class QLineEdit;

// Step 2 of the database import sheet: the database of the server to work
// in, chosen among those step 1 listed, or typed when the server listed
// none. Back returns to step 1; Cancel ends the sheet. Nothing here is
// reset when the sheet shows again or moves between the steps.
//
// Main thread only.
class DSImportDatabaseStep2ViewDelegate : public DSStatDocumentViewDelegate
{
public:
    QString nibName() const override { return QStringLiteral("ImportDatabaseStep2"); }
    DSImportDatabaseSheetDelegate *owner() const { return m_owner; }
    void setOwner(DSImportDatabaseSheetDelegate *owner) { m_owner = owner; }

    QWidget *step2_view() const;
    QComboBox *database_name_button() const;
    QLineEdit *database_name_text_field() const;

    // The chosen database: the pop-up's item, or the typed name when the
    // server listed none.
    QString databaseName() const;
    // Shows the step while the sheet is at step 2, with the databases the
    // server listed; keeps the choice when it is still listed.
    void refreshView(QObject *sender) override;
    // Back: the sheet's previous step.
    void previousStep(QObject *sender);
    // Cancel: the sheet ends.
    void closeSheet(QObject *sender);

protected:
    void didLoadNib() override;

private:
    DSImportDatabaseSheetDelegate *m_owner = nullptr;
};
