#pragma once

#include "model/DSImporterInfo.h"

#include <QList>

// The importers of this folder, one line each in the .cpp: in the order the
// File menu's panel of every readable file lists their extensions and the
// dispatcher tries them (the first that reads an extension takes it).
const QList<DSImporterInfo> &ds_importer_infos();

// Registers the importers above with the document's side
// (DSDataImporter::registerImporter), so that the document makes them by
// type and by class name. Idempotent.
void ds_register_importer_classes();
