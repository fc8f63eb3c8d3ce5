/*
 * Gives the store tests their shared fixtures: a toy model, a filled object graph, repeatable
 * bytes, a text form of a graph and a second process. toyModel() registers the toy classes and
 * loads the model, a context on that model makes the objects, and their hooks append to one log
 * for the whole process. buildRichGraph() fills such a context and dumpGraph() turns it into text,
 * so graphs are compared as strings. runChild() gets such a text from another process through
 * marks on its standard output.
 */
#include "StoreTestSupport.h"

#include "platform/predicate/DSPredicate.h"
#include "platform/store/DSAttributeDescription.h"
#include "platform/store/DSEntityDescription.h"
#include "platform/store/DSManagedObjectContext.h"
#include "platform/store/DSManagedObjectModel.h"
#include "platform/store/DSObjectFactory.h"
#include "platform/store/DSRelationshipDescription.h"

#include <QCborArray>
#include <QCborMap>
#include <QCryptographicHash>
#include <QMutex>
#include <QProcess>

#include <gtest/gtest.h>

// One list for the whole process, handed out by reference, so entries pile up across tests until a
// caller empties it. The lock in logHook() covers appends only: read or clear the list while no
// pool is working.
QList<HookEvent> &hookLog()
{
    static QList<HookEvent> log;
    return log;
}

namespace {

// Pools on worker threads log too.
void logHook(const char *hook, const DSManagedObject *object)
{
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    hookLog().append({QString::fromLatin1(hook), object});
}

} // namespace

// Compares addresses and never follows the stored pointer, so it can also count the hooks of an
// object that has since been freed. A new object at the same address would be counted with it.
int hookCount(const QString &hook, const DSManagedObject *object)
{
    int n = 0;
    for (const HookEvent &e : hookLog())
        n += e.hook == hook && e.object == object;
    return n;
}

void ToyObject::awakeFromInsert() { logHook("awakeFromInsert", this); }
void ToyObject::awakeFromFetch() { logHook("awakeFromFetch", this); }
void ToyObject::awakeFromAdoption() { logHook("awakeFromAdoption", this); }
void ToyObject::prepareForDeletion() { logHook("prepareForDeletion", this); }
void ToyObject::didTurnIntoFault() { logHook("didTurnIntoFault", this); }
void ToyObject::willSave() { logHook("willSave", this); }

void ToyLibrary::setName(const QString &name)
{
    // Writes the primitive value because setValue() sends the key "name" back here and would
    // recurse without end.
    setPrimitiveValue(name, QStringLiteral("name"));
    setPrimitiveValue(temp_visits() + 1, QStringLiteral("temp_visits"));
}

void ToyLibrary::setValue(const QVariant &value, const QString &key)
{
    if (key == QLatin1String("name"))
        return setName(value.toString());
    ToyObject::setValue(value, key);
}

std::shared_ptr<const DSManagedObjectModel> testModel(const QString &fileName)
{
    DSStoreError error;
    auto model = DSManagedObjectModel::fromFile(QStringLiteral(OSTREL_TEST_SOURCE_DIR "/models/") + fileName, &error);
    if (!model)
        ADD_FAILURE() << error.message().toStdString();
    return model;
}

std::shared_ptr<const DSManagedObjectModel> toyModel()
{
    // The classes are registered before the model is loaded, and so before a context can make
    // objects from it. This runs once; a null from a failed load is kept as well, so only the
    // first caller's test gets the failure.
    static const std::shared_ptr<const DSManagedObjectModel> model = [] {
        DSObjectFactory::registerClass<ToyObject>(QStringLiteral("ToyObject"));
        DSObjectFactory::registerClass<ToyLibrary>(QStringLiteral("ToyLibrary"));
        return testModel(QStringLiteral("toy.json"));
    }();
    return model;
}

// A plain pointer to a literal is set before any dynamic initialization, so it is ready when the
// child process calls buildRichGraph() before main(). A QString object here would depend on the
// order in which files are initialized.
const char *const k_compoundPredicateText =
    "value < -2.5 OR label ==[c] \"n/a\" OR (visit >= DATE(\"2019-03-01T00:00:00Z\") AND NOT code IN {1, 2.5, \"x\"})";

QCborValue compoundPredicate()
{
    QString error;
    const DSPredicatePtr predicate = DSPredicate::fromString(QString::fromUtf8(k_compoundPredicateText), &error);
    if (!predicate) {
        ADD_FAILURE() << error.toStdString();
        return QCborValue();
    }
    return predicate->toPropertyList();
}

DSManagedObject *buildRichGraph(DSManagedObjectContext &context, qint64 archiveSize)
{
    auto *main = ds_object_cast<ToyLibrary>(context.insertNewObject(QStringLiteral("Library")));
    main->setValue(QStringLiteral("Bibliothèque centrale ✓"), QStringLiteral("name"));
    main->setPrimitiveValue(-32768, QStringLiteral("shelves"));
    main->setPrimitiveValue(2147483647, QStringLiteral("visitors"));
    main->setPrimitiveValue(qlonglong(-1) << 62, QStringLiteral("budget"));
    main->setPrimitiveValue(1.0 / 3.0, QStringLiteral("ratio"));
    main->setPrimitiveValue(false, QStringLiteral("open"));
    main->setPrimitiveValue(7.5e8 + 0.25, QStringLiteral("founded"));
    main->setArchive(patternBytes(archiveSize, 7));
    const QCborMap labels{{1, QStringLiteral("one")}, {2.5, QStringLiteral("two and a half")}, {-3, QStringLiteral("minus three")}};
    main->setPrimitiveValue(QVariant::fromValue(labels), QStringLiteral("labels"));
    main->setPrimitiveValue(QVariant::fromValue(compoundPredicate()), QStringLiteral("rule"));

    // The second library holds empty values where the first holds none.
    DSManagedObject *branch = context.insertNewObject(QStringLiteral("Library"));
    branch->setPrimitiveValue(QString(QStringLiteral("")), QStringLiteral("name"));
    branch->setPrimitiveValue(QByteArray(""), QStringLiteral("archive"));
    branch->setPrimitiveValue(QVariant(), QStringLiteral("shelves"));
    branch->setPrimitiveValue(QVariant::fromValue(QCborMap()), QStringLiteral("labels"));

    // Book i gets i parts: none, then part 1.0, then parts 2.0 and 2.1. Book 0 also keeps its scan
    // unset, so one book has no binary data.
    for (int i = 0; i < 3; ++i) {
        DSManagedObject *book = context.insertNewObject(QStringLiteral("Book"));
        book->setPrimitiveValue(QStringLiteral("Book %1").arg(i), QStringLiteral("name"));
        book->setPrimitiveValue(i, QStringLiteral("index"));
        book->setPrimitiveValue(100 + i, QStringLiteral("pages"));
        if (i > 0)
            book->setPrimitiveValue(patternBytes(64 << 10, quint32(i)), QStringLiteral("scan"));
        book->setObject(main, QStringLiteral("library"));
        for (int j = 0; j < i; ++j) {
            DSManagedObject *part = context.insertNewObject(QStringLiteral("Part"));
            part->setPrimitiveValue(QStringLiteral("part %1.%2").arg(i).arg(j), QStringLiteral("name"));
            part->setObject(book, QStringLiteral("item"));
        }
    }
    DSManagedObject *film = context.insertNewObject(QStringLiteral("Film"));
    film->setPrimitiveValue(3, QStringLiteral("index"));
    film->setPrimitiveValue(121.75, QStringLiteral("minutes"));
    branch->addObject(film, QStringLiteral("items"));
    DSManagedObject *filmPart = context.insertNewObject(QStringLiteral("Part"));
    filmPart->setObject(film, QStringLiteral("item"));

    DSManagedObject *shared = context.insertNewObject(QStringLiteral("Tag"));
    shared->setPrimitiveValue(QStringLiteral("shared"), QStringLiteral("name"));
    DSManagedObject *own = context.insertNewObject(QStringLiteral("Tag"));
    own->setPrimitiveValue(QStringLiteral("own"), QStringLiteral("name"));
    main->setObjects({shared, own}, QStringLiteral("tags"));
    branch->addObject(shared, QStringLiteral("tags"));
    DSManagedObject *ann = context.insertNewObject(QStringLiteral("Person"));
    ann->setPrimitiveValue(QStringLiteral("Ann"), QStringLiteral("name"));
    ann->setObject(main, QStringLiteral("managed"));
    DSManagedObject *loan = context.insertNewObject(QStringLiteral("Loan"));
    loan->setPrimitiveValue(14, QStringLiteral("days"));
    loan->setObject(branch, QStringLiteral("library"));
    context.processPendingChanges();
    return main;
}

QByteArray patternBytes(qint64 size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    // The odd multiplier maps different 32-bit seeds to different start values. Unsigned
    // arithmetic wraps modulo 2^32 by definition, so the bytes come out the same on each run.
    quint32 x = seed * 2654435761u + 1;
    auto *words = reinterpret_cast<uchar *>(data.data());
    for (qint64 i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat quickly, the lowest
        // byte every 256 steps. With seed 0, x goes from 1 to 1015568748 and the first byte is 60.
        words[i] = uchar(x >> 24);
    }
    return data;
}

QString sha256Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

namespace {

QString formatValue(const DSAttributeDescription *a, const QVariant &v)
{
    // Tested first, as toString() gives the same text for a null and an empty string.
    if (v.isNull())
        return QStringLiteral("none");
    switch (a->attributeType()) {
    case DSAttributeType::Binary:
        return QStringLiteral("%1 bytes sha256 %2").arg(v.toByteArray().size()).arg(sha256Hex(v.toByteArray()));
    case DSAttributeType::Transformable:
        return v.value<QCborValue>().toDiagnosticNotation(QCborValue::Compact);
    case DSAttributeType::Double:
    case DSAttributeType::Date:
        // 17 significant digits are enough to tell different doubles apart; one third prints as
        // 0.33333333333333331.
        return QString::number(v.toDouble(), 'g', 17);
    default:
        return v.toString();
    }
}

} // namespace

QString dumpGraph(const DSManagedObjectContext &context)
{
    QStringList objects;
    for (const DSEntityDescription *root : context.model().rootEntities()) {
        for (DSManagedObject *o : context.objectsOfEntity(root->name())) {
            QStringList lines{o->uri().toString() + QStringLiteral(" ") + o->entity()->name()};
            // The two-argument arg() below fills both places in one pass, so a %1 inside a value
            // is left alone.
            for (const DSAttributeDescription *a : o->entity()->attributes())
                if (!a->isTransient())
                    lines << QStringLiteral("  %1 = %2").arg(a->name(), formatValue(a, o->primitiveValueForKey(a->name())));
            for (const DSRelationshipDescription *r : o->entity()->relationships()) {
                QStringList targets;
                if (r->isToMany()) {
                    for (DSManagedObject *t : o->objectsForKey(r->name()))
                        targets << t->uri().toString();
                    targets.sort();
                } else if (DSManagedObject *t = o->objectForKey(r->name())) {
                    targets << t->uri().toString();
                }
                lines << QStringLiteral("  %1 -> [%2]").arg(r->name(), targets.join(QStringLiteral(", ")));
            }
            objects << lines.join(QLatin1Char('\n'));
        }
    }
    // Each block starts with its object's URI, so sorting whole blocks removes the order in which
    // entities and objects were visited.
    objects.sort();
    return objects.join(QLatin1Char('\n'));
}

void startChild(QProcess *child, const QString &mode, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OSTREL_STORE_CHILD_MODE"), mode);
    // The child splits this at newlines, so an argument must not contain one. An empty list
    // arrives there as one empty string.
    env.insert(QStringLiteral("OSTREL_STORE_CHILD_ARGS"), arguments.join(QLatin1Char('\n')));
    child->setProcessEnvironment(env);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QStringLiteral("/proc/self/exe"), QStringList());
}

ChildResult runChild(const QString &mode, const QStringList &arguments, int timeoutMs)
{
    QProcess child;
    startChild(&child, mode, arguments);
    ChildResult result;
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        // Waits for the killed process to be gone before the QProcess is destroyed. The result
        // keeps exit code -1 and no output.
        child.waitForFinished();
        return result;
    }
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const qsizetype begin = out.indexOf(QStringLiteral("BEGIN-OUTPUT\n"));
    const qsizetype end = out.indexOf(QStringLiteral("END-OUTPUT\n"));
    // The begin mark is 13 characters long with its newline, and 14 adds the newline before the
    // end mark. For the text "ab" the marks are at 0 and 16, so 16 - 0 - 14 leaves 2 characters.
    if (begin >= 0 && end > begin)
        result.output = out.mid(begin + 13, end - begin - 14); // without the newline before the end mark
    result.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    return result;
}
