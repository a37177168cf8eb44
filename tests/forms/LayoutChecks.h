// What every layout of the main window keeps, whatever language or face made its controls grow.
#pragma once

#include "forms/Unit1.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace testing {

/** The controls that share a line, left to right as designed. */
inline QList<QList<QWidget*>> rows(const TForm1& f)
{
    return {{f.Label7, f.DateTimePicker1, f.DateTimePicker2, f.Button2},
            {f.Label8, f.DateTimePicker3, f.DateTimePicker4, f.Button1},
            {f.DateTimePicker5, f.DateTimePicker6, f.Button3}};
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
