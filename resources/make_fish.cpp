// Writes the tutorial's sample document, the read-only package
// "fish.ostrel-ro": one table "Fish" of the catch of three fishermen, with
// the columns "fisherman", "species", "material" (of the net), "weight" (kg)
// and "length" (cm). The build runs it, so the sample always has the
// current store format:
//   ostrel_make_fish <folder>
//
// The rows come from a fixed generator, so every build writes the same
// values. Lengths depend on the species, the net and the fisherman, so that
// the tutorial's model has something to find. Within each text column the
// value the tutorial names (Nod, Herring, Silver) sorts second, the category
// the tutorial's prediction picks.

#include "app/ds_register_model_classes.h"
#include "model/DSDataColumn.h"
#include "model/DSDataTable.h"
#include "model/DSNumericDataColumn.h"
#include "model/DSStatDocument.h"
#include "model/DSTextDataColumn.h"
#include "model/ds_application_defaults.h"
#include "platform/store/DSManagedObjectContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int k_rows = 90;
const char *const k_fishermen[] = {"Blynken", "Nod", "Wynken"};
const char *const k_species[] = {"Cod", "Herring", "Trout"};
const char *const k_materials[] = {"Gold", "Silver", "Twine"};
// Mean length of each species in cm, and what each net and each fisherman
// adds to it.
const double k_speciesLength[] = {62, 28, 45};
const double k_materialEffect[] = {3.5, -2.0, 0};
const double k_fishermanEffect[] = {0, 4.0, -1.5};

// A small linear congruential generator (Numerical Recipes' constants).
struct Generator
{
    uint32_t state = 20011212;
    uint32_t next()
    {
        state = state * 1664525u + 1013904223u;
        return state;
    }
    // Uniform in [0, 1).
    double uniform() { return (next() >> 8) / double(1u << 24); }
    // Roughly normal: the sum of twelve uniforms less six.
    double normal()
    {
        double sum = 0;
        for (int i = 0; i < 12; ++i)
            sum += uniform();
        return sum - 6;
    }
};

template <class Column>
Column *addColumn(DSDataTable *table, const char *entity, const char *name)
{
    auto *column = table->managedObjectContext()->insertNewObject<Column>(QString::fromLatin1(entity));
    column->setName(QString::fromLatin1(name));
    table->insertNewColumns({column}, table->columns().size());
    return column;
}

bool writeSample(const QString &folder)
{
    DSStatDocument document;
    DSError error;
    if (!document.initWithType(DSStatDocument::nativeType, &error))
        return false;
    auto *table = ds_object_cast<DSDataTable>(document.active_table());
    if (!table)
        return false;
    table->setName(QStringLiteral("Fish"));
    table->setNum_records(k_rows);
    // The tour's pivot steps check "Pivot column 1" and then "Pivot column
    // 2": both slots show from the start.
    table->setPrimitiveValue(qlonglong(2), QStringLiteral("pivot_input_count"));
    auto *fisherman = addColumn<DSTextDataColumn>(table, "DSTextDataColumn", "fisherman");
    auto *species = addColumn<DSTextDataColumn>(table, "DSTextDataColumn", "species");
    auto *material = addColumn<DSTextDataColumn>(table, "DSTextDataColumn", "material");
    auto *weight = addColumn<DSNumericDataColumn>(table, "DSNumericDataColumn", "weight");
    auto *length = addColumn<DSNumericDataColumn>(table, "DSNumericDataColumn", "length");
    Generator random;
    for (int row = 0; row < k_rows; ++row) {
        const int f = int(random.next() % 3), s = int(random.next() % 3), m = int(random.next() % 3);
        const double cm = std::round(10 * (k_speciesLength[s] + k_materialEffect[m] + k_fishermanEffect[f] +
                                           4 * random.normal())) / 10;
        // Weight grows with the cube of the length (about 1 kg at 45 cm).
        const double kg = std::round(100 * 0.011 * std::pow(cm / 10, 3) * (1 + 0.08 * random.normal())) / 100;
        fisherman->appendTextValue(k_fishermen[f]);
        species->appendTextValue(k_species[s]);
        material->appendTextValue(k_materials[m]);
        weight->appendValue(kg);
        length->appendValue(cm);
    }
    for (DSColumn *column : table->columns())
        if (auto *stored = dynamic_cast<DSDataColumn *>(column); stored && !stored->saveAfterImport())
            return false;
    document.managedObjectContext()->processPendingChanges();

    // Written as a document of its own, then renamed to the read-only kind.
    const QString written = QDir(folder).filePath(QStringLiteral("fish.") + DSStatDocument::packageExtension);
    const QString sample = QDir(folder).filePath(QStringLiteral("fish.") + DSStatDocument::readOnlyPackageExtension);
    QDir(written).removeRecursively();
    if (!document.writeSafelyToURL(QUrl::fromLocalFile(written), DSStatDocument::nativeType,
                                   DSSaveOperation::SaveAs, &error)) {
        std::fprintf(stderr, "ostrel_make_fish: %s\n", qPrintable(error.localizedDescription));
        return false;
    }
    QDir(sample).removeRecursively();
    return QDir().rename(written, sample);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ostrel_make_fish <folder>\n");
        return 2;
    }
    // A new table takes its outlines' column masks from the defaults.
    ds_register_application_defaults();
    ds_register_model_classes();
    QDir().mkpath(QString::fromLocal8Bit(argv[1]));
    if (!writeSample(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "ostrel_make_fish: the sample document could not be written\n");
        return 1;
    }
    return 0;
}
