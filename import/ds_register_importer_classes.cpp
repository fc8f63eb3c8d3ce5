#include "import/ds_register_importer_classes.h"

#include "import/DSDataImporterCSV.h"
#include "import/DSDataImporterDBF.h"
#include "import/DSDataImporterDCT.h"
#include "import/DSDataImporterDTA.h"
#include "import/DSDataImporterMDB.h"
#include "import/DSDataImporterMultiple.h"
#include "import/DSDataImporterNumbers.h"
#include "import/DSDataImporterNumbers09.h"
#include "import/DSDataImporterNumbers13.h"
#include "import/DSDataImporterRData.h"
#include "import/DSDataImporterSQLite.h"
#include "import/DSDataImporterXLS.h"
#include "import/DSDataImporterXLSX.h"

const QList<DSImporterInfo> &ds_importer_infos()
{
    static const QList<DSImporterInfo> importers{
        DSDataImporterCSV::info(),
        DSDataImporterXLS::info(),
        DSDataImporterXLSX::info(),
        DSDataImporterNumbers::info(),
        DSDataImporterRData::info(),
        DSDataImporterSQLite::info(),
        DSDataImporterMDB::info(),
        DSDataImporterDBF::info(),
        DSDataImporterDTA::info(),
        DSDataImporterMultiple::info(),
        DSDataImporterNumbers09::info(),
        DSDataImporterNumbers13::info(),
        DSDataImporterDCT::info(),
    };
    return importers;
}

void ds_register_importer_classes()
{
    for (const DSImporterInfo &importer : ds_importer_infos())
        DSDataImporter::registerImporter(importer);
}
