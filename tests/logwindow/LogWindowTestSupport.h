#pragma once
// Shared by the log window tests: one pinned moment and home formats, and the
// pixels of a line's image.
#include "PinnedMoment.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QTreeWidget>

// 05.03.2024 14:07:09.123: a line's time reads "07:09:123".
inline const QString kLineTime = QStringLiteral("07:09:123 ");


inline QImage IconImage(const QIcon& AIcon)
{
    return AIcon.pixmap(QSize(16, 16)).toImage();
}

inline QColor IconPixel(const QIcon& AIcon, int AX, int AY)
{
    return IconImage(AIcon).pixelColor(AX, AY);
}

// Texts of the top-level lines, top first.
inline QStringList TopLevelTexts(const QTreeWidget& ATree)
{
    QStringList texts;
    for (int i = 0; i < ATree.topLevelItemCount(); ++i) texts << ATree.topLevelItem(i)->text(0);
    return texts;
}

inline QStringList ChildTexts(const QTreeWidgetItem& AItem)
{
    QStringList texts;
    for (int i = 0; i < AItem.childCount(); ++i) texts << AItem.child(i)->text(0);
    return texts;
}
