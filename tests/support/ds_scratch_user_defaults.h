#pragma once

#include "model/DSUserDefaults.h"

#include <QTemporaryDir>

#include <memory>

// The standard user defaults kept in a file of a scratch folder while this
// object lives. Defaults write their file back when they are destroyed,
// which would make the folder again after its removal and leave it behind;
// so the destructor first puts defaults kept in memory in their place
// (registered defaults carry over), and only then is the folder removed.
class DSScratchUserDefaults
{
public:
    DSScratchUserDefaults()
    {
        DSUserDefaults::setStandardUserDefaults(std::make_unique<DSUserDefaults>(filePath()));
    }
    ~DSScratchUserDefaults() { DSUserDefaults::setStandardUserDefaults(std::make_unique<DSUserDefaults>()); }
    DSScratchUserDefaults(const DSScratchUserDefaults &) = delete;
    DSScratchUserDefaults &operator=(const DSScratchUserDefaults &) = delete;

    // The settings file.
    QString filePath() const { return m_dir.filePath(QStringLiteral("Ostrel.conf")); }

private:
    QTemporaryDir m_dir;
};
