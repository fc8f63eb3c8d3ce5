#pragma once

#include <QObject>
#include <QString>

// Announces every value stored in the user defaults, so that what a
// default decides (the bottom line's wording, the digits of results)
// changes in open windows at once. A store on another thread reaches a
// receiver on the main thread queued, as Qt delivers across threads.
class DSUserDefaultsChanges : public QObject
{
    Q_OBJECT

public:
    // The one announcer; it lives for the process.
    static DSUserDefaultsChanges &instance();

Q_SIGNALS:
    // The value of key was stored or removed.
    void didChange(const QString &key);

private:
    DSUserDefaultsChanges() = default;
};
