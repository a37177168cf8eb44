#pragma once

#include "core/Clock.h"
#include "core/FormatSettings.h"
#include "core/Schedule.h"
#include "forms/DateTimePicker.h"
#include "forms/ScheduleRow.h"
#include "forms/Timer.h"
#include "system/System.h"

#include <QMainWindow>
#include <QPointer>
#include <QWindow>

#include <array>
#include <functional>
#include <optional>

class QAction;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTimer;

namespace forms {
class TPowerOffNotice;
} // namespace forms

/** The main window: clock, network status, the connect, disconnect and power-off groups, and the menu. */
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    /** Builds the window from its layout, then runs FormCreate; `system` and `clock` must outlive it. */
    TForm1(os::System& system, const core::Clock& clock, QWidget* parent = nullptr);
    ~TForm1() override;

    /** Gives one of the windows the "&?" menu shows, made the first time it is asked for. */
    using WindowMaker = std::function<QDialog*()>;
    void setInformationWindows(WindowMaker infoSw, WindowMaker autore, WindowMaker guide);

    /** The schedules' rows, in the order of the rows array. */
    enum Row { DisconnectRow, ConnectRow, PowerOffRow, RowCount };
    /** Each schedule's row: its design, its widgets and timer, its schedule. */
    const std::array<forms::ScheduleRow, RowCount>& scheduleRows() const { return m_rows; }

    /**
     * How often the hidden window checks the clock on its own, where no due moment comes sooner: often enough that a
     * clock changed under the program without a word from the system is seen well within the 60 s a schedule may
     * still run late, and seldom enough for the hidden window's goal of at most 4 wake-ups in 30 s (bench/run),
     * which leaves the system's own wake-ups one of them.
     */
    static constexpr int ClockCheckMs = 12000;
    /** The taskbar entry's flashing rate. */
    static constexpr int FlashRateMs = 500;

    const core::FormatSettings& formatSettings() const { return m_formats; }
    /** Rebuilds the format settings and the pickers' display from a locale's regional settings. */
    void applyLocale(const QLocale& locale);

    // The components, under their designer names (each also the widget's objectName).
    QWidget* ClientArea;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label9;
    QLabel* Label10;
    QFrame* TabControl2;
    QLabel* Label14;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label7;
    forms::TDateTimePicker* DateTimePicker1;
    forms::TDateTimePicker* DateTimePicker2;
    QPushButton* Button2;
    QFrame* TabControl1;
    QLabel* Label8;
    forms::TDateTimePicker* DateTimePicker3;
    forms::TDateTimePicker* DateTimePicker4;
    QPushButton* Button1;
    QLabel* Label11;
    QLineEdit* edtEntry;
    QLabel* Label12;
    QLineEdit* edtUser;
    QLabel* Label13;
    QLineEdit* edtPass;
    QLabel* Label15;
    forms::TDateTimePicker* DateTimePicker5;
    forms::TDateTimePicker* DateTimePicker6;
    QPushButton* Button3;
    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* Close1;
    QMenu* N1;
    QAction* Authr1;
    QAction* Fendrastoinfo1;
    QAction* Help1;
    // The taskbar entry flashes every half second for the window's whole life: the platform blinks it, handed the
    // window when it first shows.
    forms::TTimer* Timer1; // disconnect schedule and clock, on the second
    forms::TTimer* Timer3; // connect schedule and clock, on the second
    forms::TTimer* Timer5; // power-off schedule, on the second
    /** While nobody sees the window: wakes it at the next moment a schedule is due, or to check the clock. */
    QTimer* ClockCheck;
    /** The warning of a pending power-off; made at the first accepted request. */
    forms::TPowerOffNotice* PowerOffNotice = nullptr;

public slots:
    void FormCreate();
    void Close1Click();
    void Authr1Click();
    void Fendrastoinfo1Click();
    void Help1Click();
    /** Fills the address label and the connection label. */
    void StatusRefresh();
    /**
     * Dials the connection named in the fields with the login and password as they stand now; the dialer's
     * failure is shown when it reports one, its success refreshes the status.
     */
    void Button1Click();
    /** Hangs up; the dialer's outcome is shown as for Button1Click. */
    void Button2Click();
    /** Asks the system to power this PC off in 30 seconds; once accepted, the notice counts them down. */
    void Button3Click();
    /** Cancels the pending power-off and closes its notice; a refusal is shown and the notice stays. */
    void CancelPowerOffClick();
    /** Each schedule's tick: its row's own step (the clock labels, the power-off's countdown), then its schedule. */
    void Timer1Timer();
    void Timer3Timer();
    void Timer5Timer();
    /**
     * Wakes the hidden window: the schedules tick as at a boundary (one due acts, one the clock jumped over is
     * reported), then the next wake is planned. Does nothing while the window shows.
     */
    void ClockCheckTimer();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static const std::array<forms::ScheduleRow, RowCount>& rowDesigns();
    void rowTimer(forms::ScheduleRow& row);
    void showClockWhileShown(const QDateTime& now);
    void clickAsScheduled(forms::ScheduleRow& row);
    void hangUpAsScheduled(forms::ScheduleRow& row);
    void buildLayout();
    void buildRow(forms::ScheduleRow& row, QWidget* parent);
    void fitRowsToTexts();
    void showModal(const WindowMaker& window);
    void showClock(const QDateTime& now);
    bool scheduleDue(forms::ScheduleRow& row, const QDateTime& now);
    bool hiddenFromUser() const;
    void followVisibility();
    void planWake();
    void startDialer(const core::DialCommand& command, const std::optional<QString>& entry, const QString& doneMessage);
    void showPowerOffNotice(const QDateTime& now);
    void followPowerOff(const QDateTime& now);
    void powerOffOver();
    void requestPowerOff(quint16 seconds);
    void followPending(const QDateTime& now);
    void sleepChanged(bool asleep);

    os::System& m_system;
    const core::Clock& m_clock;
    core::FormatSettings m_formats;
    int m_clientWidth; // as the rows last needed it
    // The rows, built from their designs; FormCreate starts each schedule at the start-up moment, spent.
    std::array<forms::ScheduleRow, RowCount> m_rows;
    // Set while the disconnect schedule clicks Button2: its hang-up ends with a message.
    bool m_hangUpBySchedule = false;
    // Whether the window has been on the screen yet, and whether it sleeps now that nobody sees it: then nothing
    // ticks but what is due, and the clock labels rest.
    bool m_exposedOnce = false;
    bool m_sleeping = false;
    // The platform window watched for that, and handed to the system to keep its taskbar entry flashing.
    QPointer<QWindow> m_platformWindow;
    // When the power-off this program asked for is due; empty when none is known to be pending.
    std::optional<QDateTime> m_powerOffDeadline;
    // A power-off the system let go of for a sleep, to be asked again on waking if its moment is still to come.
    std::optional<QDateTime> m_powerOffAcrossSleep;
    // The latest sleep heard of; its end is invalid until the PC is heard to have woken.
    core::Sleep m_lastSleep;
    // Why the PC is kept awake, as the system was last told; empty when it is not.
    QString m_keptAwakeFor;
    WindowMaker m_infoSw;
    WindowMaker m_autore;
    WindowMaker m_guide;
};