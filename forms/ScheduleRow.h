#pragma once

#include "core/Layout.h"
#include "core/Schedule.h"

class QDateTime;
class QPushButton;
class QWidget;
class TForm1;

namespace forms {

class TDateTimePicker;
class TTimer;

/**
 * One schedule's row of the main window: what the design says of it (where its time picker, date picker and action
 * button stand, what they and its timer are called, what its timer's tick does), the widgets and timer built from
 * that, and the schedule that watches its pickers. The main window holds its rows in one array, built from one
 * table, and ticks every row with one handler.
 */
struct ScheduleRow {
    // The design.
    const char* timeName;
    const char* dateName;
    const char* buttonName;
    const char* timerName;
    const char* caption;   // the button's
    const char* fieldName; // what a screen reader says before "time" and "date"
    const char* action;    // what a message calls the action
    core::Span timePlace;  // each control's place along the row
    core::Span datePlace;
    core::Span buttonPlace;
    int captionWidth; // of the button's caption in the designed face, Tahoma 11 px
    int pickerTop;
    int buttonTop;
    int endMargin; // what the design leaves right of the button, in the row's frame or window
    // What its timer's tick does before the schedule is looked at (the clock labels, the power-off's countdown),
    // and what the row does when its moment comes (its button's click, as the schedule's).
    void (TForm1::*everyTick)(const QDateTime& now);
    void (TForm1::*whenDue)(ScheduleRow& row);

    // Built from it.
    TDateTimePicker* time = nullptr;
    TDateTimePicker* date = nullptr;
    QPushButton* button = nullptr;
    TTimer* timer = nullptr;
    core::Schedule schedule = core::Schedule();
    // Whether its schedule was pending when last looked at: the PC is kept awake for it.
    bool pending = false;

    /** The moment its pickers name, to the second, in local time. */
    core::LocalSecond moment() const;
    /** Its controls' places along the row as designed: time picker, date picker, button. */
    core::Row place() const { return {timePlace, datePlace, buttonPlace}; }
};

} // namespace forms
