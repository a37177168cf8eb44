// What the windows' layouts keep: each widget where the design puts it, and in the main window, whatever language or
// face made its controls grow, rows that do not overlap and frames that hold them.
#pragma once

#include "forms/Unit1.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace testing {

/**
 * `widget` is of class `className`, a child of the one named `parentName`, shown, and placed as designed: at
 * `geometry`, or, where that has a width of -1 (a label sized to its text), at its top-left corner with the size
 * its text asks for.
 */
inline void checkPlacedAsDesigned(const QWidget* widget, const QString& className, const QString& parentName,
                                  const QRect& geometry)
{
    QVERIFY(widget);
    QCOMPARE(widget->metaObject()->className(), className);
    QCOMPARE(widget->parentWidget()->objectName(), parentName);
    QVERIFY(widget->isVisible());
    if (geometry.width() < 0) {
        QCOMPARE(widget->pos(), geometry.topLeft());
        QCOMPARE(widget->size(), widget->sizeHint());
    } else {
        QCOMPARE(widget->geometry(), geometry);
    }
}

/** Each schedule's row with the other controls on its line (its caption), left to right. */
inline QList<QList<QWidget*>> rows(const TForm1& f)
{
    QList<QList<QWidget*>> lines;
    for (const forms::ScheduleRow& row : f.scheduleRows()) {
        const QRect band = row.time->geometry();
        QList<QWidget*> line;
        for (QWidget* widget : row.time->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const QRect place = widget->geometry();
            if (widget->isVisibleTo(row.time->parentWidget()) && place.top() <= band.bottom() &&
                place.bottom() >= band.top())
                line << widget;
        }
        std::sort(line.begin(), line.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        lines << line;
    }
    return lines;
}

/** No control of a row overlaps the next, and the frames and the client area hold all they contain. */
inline void checkRowsAndFrames(const TForm1& form)
{
    for (const QList<QWidget*>& row : rows(form)) {
        for (qsizetype i = 1; i < row.size(); ++i)
            QVERIFY2(row[i - 1]->geometry().right() < row[i]->geometry().left(),
                     qPrintable(row[i - 1]->objectName() + " overlaps " + row[i]->objectName()));
    }
    for (QFrame* frame : {form.TabControl1, form.TabControl2}) {
        for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            QVERIFY2(frame->contentsRect().contains(child->geometry()), qPrintable(child->objectName()));
    }
    for (QWidget* child : form.ClientArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        QVERIFY2(form.ClientArea->rect().contains(child->geometry()), qPrintable(child->objectName()));
}

} // namespace testing
