/*
 * Builds one icon from all PNG files in the Qt resources whose names match.
 */
#include "ApplicationIcon.h"

#include <QDir>

QIcon ApplicationIcon()
{
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons"), QStringLiteral("ZM_Tasks-*.png"));
    for (const QString& name : sizes.entryList()) icon.addFile(sizes.filePath(name));
    return icon;
}
