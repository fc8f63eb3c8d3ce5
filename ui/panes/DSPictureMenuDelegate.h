#pragma once

#include "ui/document/DSStatDocumentMenuDelegate.h"

#include <QPointer>
#include <QString>

#include <memory>

class DSStatDocumentSubview;
class DSTableExportCommands;

// The context menu of one picture of a document window: Copy (the picture
// on the clipboard as an image, and as PDF data for the programs that take
// it), Export as PDF… and Export as PNG… (asked for in the save panel of
// the Table menu's exports and written whole). The menu is a copy of the
// application's export menu of the picture; every item is enabled only
// while the picture draws something.
//
// Main thread only. The controller belongs to its picture; the document is
// not owned, and without it every item is disabled.
class DSPictureMenuDelegate : public DSStatDocumentMenuDelegate
{
    Q_OBJECT

public:
    DSPictureMenuDelegate(DSDocumentContext *document, DSStatDocumentSubview *picture);
    ~DSPictureMenuDelegate() override;

    // An application export menu of that name holding the items a picture's
    // menu copies, with no commands of their own (the application object
    // keeps one per picture; a pane's controller runs the commands). The
    // caller owns it, or the parent when one is given.
    static QMenu *makeExportMenu(const QString &name, QWidget *parent = nullptr);

    // Gives the picture a copy of the application's export menu of that
    // outlet name as its context menu, opened where the user right-clicks;
    // the menu, or null (no menu) when the window has no application
    // object or the application no such menu.
    QMenu *installMenu(const QString &outletName);

    DSStatDocumentSubview *picture() const;
    // Asks the picture whether it draws anything, once for the opening.
    void menuNeedsUpdate(QMenu *menu) override;
    // Whether the picture drew something at the last opening.
    bool validateItem(const QAction *item) const override;

    // The picture onto the clipboard: a PNG-drawn image and, beside it, the
    // PDF ("application/pdf"); a picture that cannot be drawn is reported
    // on the document and leaves the clipboard as it was.
    void copyPicture();
    void exportPDF();
    void exportPNG();

protected:
    MenuLayout menuLayout() override;

private:
    QPointer<DSStatDocumentSubview> m_picture;
    std::unique_ptr<DSTableExportCommands> m_export;
    bool m_drawn = false;
};
