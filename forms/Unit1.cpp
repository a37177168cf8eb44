#include "Unit1.h"

#include "core/ConnectionKind.h"
#include "core/Layout.h"
#include "core/StartupTrace.h"
#include "forms/Dialogs.h"
#include "forms/FocusAnnouncement.h"
#include "forms/Look.h"
#include "forms/PowerOffNotice.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

using forms::makeLabel;
using forms::TDateTimePicker;

namespace {

// Client area of the design, in pixels at 96 dpi; Qt scales it with the screen.
constexpr int ClientWidth = 427;
constexpr int ClientHeight = 361;

constexpr int FrameLeft = 8;
constexpr int FrameWidth = 409;
// What the design leaves right of the last control of a frame, and of the frames.
constexpr int FrameEndMargin = 9;
constexpr int ClientEndMargin = 10;

constexpr quint16 PowerOffDelaySeconds = 30;
const QString PowerOffMessage = QStringLiteral("you have to shutdown");

template <typename W> W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Labels size themselves to their text, from their top-left corner.
void setCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

template <typename W> W* placed(W* widget, const char* name, int x, int y, int w, int h)
{
    named(widget, name)->setGeometry(x, y, w, h);
    return widget;
}

template <typename W> W* placed(W* widget, const char* name, core::Span span, int y, int h)
{
    return placed(widget, name, span.x, y, span.width, h);
}

int rightEdge(const QWidget* widget)
{
    return widget->x() + widget->width();
}

// The password edit masks with "#" whatever the desktop's style would draw.
class HashPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'#';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

namespace {

constexpr int RowHeight = 21;
// The power-off row stands in the window, right of the frames' end.
constexpr int PowerOffRowEndMargin = 19;

} // namespace

// The schedules' rows as designed, in the order of the rows array. A member, so that it names the handlers.
const std::array<forms::ScheduleRow, TForm1::RowCount>& TForm1::rowDesigns()
{
    static const std::array<forms::ScheduleRow, RowCount> designs{{
        {.timeName = "DateTimePicker1",
         .dateName = "DateTimePicker2",
         .buttonName = "Button2",
         .timerName = "Timer1",
         .caption = "&Disconneted Now",
         .fieldName = "Disconnect",
         .action = "hang-up",
         .timePlace = {131, 73},
         .datePlace = {210, 82},
         .buttonPlace = {303, 97},
         .captionWidth = 85,
         .pickerTop = 78,
         .buttonTop = 78,
         .endMargin = FrameEndMargin,
         .everyTick = &TForm1::showClockWhileShown,
         .whenDue = &TForm1::hangUpAsScheduled},
        {.timeName = "DateTimePicker3",
         .dateName = "DateTimePicker4",
         .buttonName = "Button1",
         .timerName = "Timer3",
         .caption = "&Connected Now",
         .fieldName = "Connect",
         .action = "connection",
         .timePlace = {128, 73},
         .datePlace = {207, 82},
         .buttonPlace = {303, 97},
         .captionWidth = 77,
         .pickerTop = 10,
         .buttonTop = 9,
         .endMargin = FrameEndMargin,
         .everyTick = &TForm1::showClockWhileShown,
         .whenDue = &TForm1::clickAsScheduled},
        {.timeName = "DateTimePicker5",
         .dateName = "DateTimePicker6",
         .buttonName = "Button3",
         .timerName = "Timer5",
         .caption = "&Power off PC Now",
         .fieldName = "Power-off",
         .action = "power-off",
         .timePlace = {144, 73},
         .datePlace = {223, 82},
         .buttonPlace = {311, 97},
         .captionWidth = 87,
         .pickerTop = 320,
         .buttonTop = 320,
         .endMargin = PowerOffRowEndMargin,
         .everyTick = &TForm1::followPowerOff,
         .whenDue = &TForm1::clickAsScheduled},
    }};
    return designs;
}

TForm1::TForm1(os::System& system, const core::Clock& clock, QWidget* parent)
    : QMainWindow(parent)
    , m_system(system)
    , m_clock(clock)
    , m_rows(rowDesigns())
{
    buildLayout();
    NOLVAR_TRACE("layout");
    applyLocale(QLocale::system());
    NOLVAR_TRACE("regional settings");
    FormCreate();
}

TForm1::~TForm1()
{
    m_system.cancelWallClockAlarm();
    if (!m_keptAwakeFor.isEmpty())
        m_system.keepAwake({});
    delete PowerOffNotice;
}

void TForm1::buildLayout()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kestrova"));
    forms::applyDesignLook(this);

    ClientArea = named(new QWidget(this), "ClientArea");
    setCentralWidget(ClientArea);

    Label5 = makeLabel(ClientArea, "Label5", 311, 8, QStringLiteral("Time"), true);
    Label6 = makeLabel(ClientArea, "Label6", 348, 8, QString(), true);
    Label9 = makeLabel(ClientArea, "Label9", 311, 27, QStringLiteral("Date"), true);
    Label10 = makeLabel(ClientArea, "Label10", 348, 27, QString(), true);

    TabControl2 = placed(new QFrame(ClientArea), "TabControl2", FrameLeft, 40, FrameWidth, 126);
    TabControl1 = placed(new QFrame(ClientArea), "TabControl1", FrameLeft, 163, FrameWidth, 126);
    // Drawn by the frame itself, as Windows draws a tab sheet: a style would draw its own panel, or none at all
    // (the Windows style draws nothing for a plain styled panel).
    for (QFrame* frame : {TabControl1, TabControl2})
        frame->setFrameStyle(QFrame::WinPanel | QFrame::Raised);

    Label14 = makeLabel(TabControl2, "Label14", 24, 3, QStringLiteral("INTERNET CONNECT/DISCONNECT"), true);
    Label1 = makeLabel(TabControl2, "Label1", 24, 32, QStringLiteral("iP"));
    Label2 = makeLabel(TabControl2, "Label2", 131, 32, QString());
    Label3 = makeLabel(TabControl2, "Label3", 24, 51, QStringLiteral("Connection  "));
    Label4 = makeLabel(TabControl2, "Label4", 131, 51, QString());
    Label7 = makeLabel(TabControl2, "Label7", 24, 81, QStringLiteral("Disconnected at:"));
    // Each row is built where it stands among its frame's controls: screen readers list them in that order.
    buildRow(m_rows[DisconnectRow], TabControl2);
    Label8 = makeLabel(TabControl1, "Label8", 24, 10, QStringLiteral("Connected at:"));
    buildRow(m_rows[ConnectRow], TabControl1);
    Label11 = makeLabel(TabControl1, "Label11", 24, 41, QStringLiteral("Connection Name"));
    edtEntry = placed(new QLineEdit(TabControl1), "edtEntry", 128, 41, 161, 21);
    Label12 = makeLabel(TabControl1, "Label12", 24, 68, QStringLiteral("Login"));
    edtUser = placed(new QLineEdit(TabControl1), "edtUser", 128, 68, 161, 21);
    Label13 = makeLabel(TabControl1, "Label13", 24, 100, QStringLiteral("Password"));
    edtPass = placed(new QLineEdit(TabControl1), "edtPass", 128, 100, 161, 21);
    auto* hashStyle = new HashPasswordStyle;
    hashStyle->setParent(edtPass);
    edtPass->setStyle(hashStyle);
    edtPass->setEchoMode(QLineEdit::Password);

    Label15 = makeLabel(ClientArea, "Label15", 32, 295, QStringLiteral("POWER OFF PC"), true);
    buildRow(m_rows[PowerOffRow], ClientArea);
    // The rows' widgets under their designer names.
    DateTimePicker1 = m_rows[DisconnectRow].time;
    DateTimePicker2 = m_rows[DisconnectRow].date;
    Button2 = m_rows[DisconnectRow].button;
    Timer1 = m_rows[DisconnectRow].timer;
    DateTimePicker3 = m_rows[ConnectRow].time;
    DateTimePicker4 = m_rows[ConnectRow].date;
    Button1 = m_rows[ConnectRow].button;
    Timer3 = m_rows[ConnectRow].timer;
    DateTimePicker5 = m_rows[PowerOffRow].time;
    DateTimePicker6 = m_rows[PowerOffRow].date;
    Button3 = m_rows[PowerOffRow].button;
    Timer5 = m_rows[PowerOffRow].timer;

    // What a screen reader says for each field: the caption a sighted user reads beside it. A caption that
    // stands for a single field is that field's buddy, which also relates the two.
    edtEntry->setAccessibleName(QStringLiteral("Connection Name"));
    edtUser->setAccessibleName(QStringLiteral("Login"));
    edtPass->setAccessibleName(QStringLiteral("Password"));
    for (QLineEdit* edit : {edtEntry, edtUser, edtPass})
        forms::announceFocusFirst(edit);
    Label11->setBuddy(edtEntry);
    Label12->setBuddy(edtUser);
    Label13->setBuddy(edtPass);

    QWidget* tabOrder[] = {edtEntry,        edtUser, edtPass,         DateTimePicker3,
                           DateTimePicker4, Button1, Button3,         DateTimePicker5,
                           DateTimePicker6, Button2, DateTimePicker2, DateTimePicker1};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    MainMenu1 = named(menuBar(), "MainMenu1");
    File1 = named(MainMenu1->addMenu(QStringLiteral("&File")), "File1");
    Close1 = named(File1->addAction(QStringLiteral("&Close")), "Close1");
    N1 = named(MainMenu1->addMenu(QStringLiteral("&?")), "N1");
    Authr1 = named(N1->addAction(QStringLiteral("&Author info")), "Authr1");
    Fendrastoinfo1 = named(N1->addAction(QStringLiteral("Nolvar info")), "Fendrastoinfo1");
    Help1 = named(N1->addAction(QStringLiteral("Help")), "Help1");
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Close1, &QAction::triggered, this, &TForm1::Close1Click);
    connect(Authr1, &QAction::triggered, this, &TForm1::Authr1Click);
    connect(Fendrastoinfo1, &QAction::triggered, this, &TForm1::Fendrastoinfo1Click);
    connect(Help1, &QAction::triggered, this, &TForm1::Help1Click);

    using forms::TTimer;
    ClockCheck = named(new QTimer(this), "ClockCheck");
    ClockCheck->setSingleShot(true);
    ClockCheck->setTimerType(Qt::PreciseTimer);
    connect(ClockCheck, &QTimer::timeout, this, &TForm1::ClockCheckTimer);

    // The design gives the client area; the menu bar comes on top of it.
    resize(ClientWidth, ClientHeight + MainMenu1->sizeHint().height());
    m_clientWidth = ClientWidth;
}

void TForm1::buildRow(forms::ScheduleRow& row, QWidget* parent)
{
    row.time = placed(new TDateTimePicker(TDateTimePicker::Kind::Time, parent), row.timeName, row.timePlace,
                      row.pickerTop, RowHeight);
    row.date = placed(new TDateTimePicker(TDateTimePicker::Kind::Date, parent), row.dateName, row.datePlace,
                      row.pickerTop, RowHeight);
    row.button = placed(new QPushButton(QString::fromLatin1(row.caption), parent), row.buttonName, row.buttonPlace,
                        row.buttonTop, RowHeight);
    row.timer = named(new forms::TTimer(1000, this), row.timerName);
    connect(row.timer, &forms::TTimer::OnTimer, this, [this, &row] { rowTimer(row); });
    // The row's caption stands for both pickers: their names say which is which.
    const QString field = QString::fromLatin1(row.fieldName);
    row.time->setAccessibleName(field + QStringLiteral(" time"));
    row.date->setAccessibleName(field + QStringLiteral(" date"));
}

void TForm1::setInformationWindows(WindowMaker infoSw, WindowMaker autore, WindowMaker guide)
{
    m_infoSw = std::move(infoSw);
    m_autore = std::move(autore);
    m_guide = std::move(guide);
}

void TForm1::applyLocale(const QLocale& locale)
{
    m_formats = core::FormatSettings::fromLocale(locale);
    for (forms::ScheduleRow& row : m_rows) {
        row.time->applyFormats(m_formats, locale);
        row.date->applyFormats(m_formats, locale);
    }
    fitRowsToTexts();
    // The reason the desktop lists is in the new formats too.
    if (!m_keptAwakeFor.isEmpty())
        followPending(m_clock.now());
}

// Where a language's longest text does not fit a picker's designed width, the picker grows by what is missing; where
// a face other than the designed one makes a button's caption wider, the button grows by as much, keeping its
// caption's designed margins. The row's controls to the right move along; frames and window grow to hold the rows.
// What fits keeps the design to the pixel.
void TForm1::fitRowsToTexts()
{
    int frameWidth = FrameWidth;
    int clientWidth = ClientWidth;
    for (const forms::ScheduleRow& row : m_rows) {
        const std::array<QWidget*, 3> controls{row.time, row.date, row.button};
        const std::array<int, 3> growth{row.time->requiredWidth() - row.timePlace.width,
                                        row.date->requiredWidth() - row.datePlace.width,
                                        forms::captionGrowth(row.button, row.captionWidth)};
        const core::Row place = core::widenRow(row.place(), growth);
        for (std::size_t i = 0; i < controls.size(); ++i)
            controls[i]->setGeometry(place[i].x, controls[i]->y(), place[i].width, controls[i]->height());
        int& holder = row.button->parentWidget() == ClientArea ? clientWidth : frameWidth;
        holder = std::max(holder, rightEdge(row.button) + row.endMargin);
    }
    for (QFrame* frame : {TabControl1, TabControl2})
        frame->resize(frameWidth, frame->height());
    clientWidth = std::max(clientWidth, FrameLeft + frameWidth + ClientEndMargin);
    // Whatever width the user gave the window is kept, less or more what the rows need.
    resize(width() + clientWidth - m_clientWidth, height());
    m_clientWidth = clientWidth;
}

void TForm1::FormCreate()
{
    // The start-up moment is spent from the start: nothing fires until the user sets a picker, however the
    // clock moves.
    const QDateTime startup = m_clock.now();
    for (forms::ScheduleRow& row : m_rows) {
        row.date->setDatePart(startup.date());
        row.time->setTimePart(startup.time());
        row.schedule = core::Schedule(startup);
        for (TDateTimePicker* picker : {row.time, row.date}) {
            connect(picker, &TDateTimePicker::valueSet, this, [this, &row] {
                row.schedule.arm();
                followPending(m_clock.now());
                planWake();
            });
        }
    }
    const QPointer<TForm1> self(this);
    m_system.watchSleep([self](bool asleep) {
        if (self)
            self->sleepChanged(asleep);
    });
    // The clock shows at once rather than at the first tick.
    showClock(startup);
    NOLVAR_TRACE("pickers and clock");
    StatusRefresh();
    NOLVAR_TRACE("status");
}

void TForm1::showClock(const QDateTime& now)
{
    const core::TDateTime value = core::DateTimeToTDateTime(now);
    setCaption(Label6, core::DateTimeToString(m_formats.LongTimeFormat, value, m_formats));
    setCaption(Label10, core::DateTimeToString(m_formats.ShortDateFormat, value, m_formats));
}

// Whether a schedule acts at this tick: at the moment its pickers name, to the second. One the clock jumped past
// is not acted on, late, but said so; the box waits for the user while the ticks go on.
bool TForm1::scheduleDue(forms::ScheduleRow& row, const QDateTime& now)
{
    const QDateTime previous = row.schedule.previousTick();
    switch (row.schedule.tick(row.moment(), now)) {
    case core::Schedule::Outcome::Fire:
        return true;
    case core::Schedule::Outcome::Missed:
        if (core::sleepExplainsJump(m_lastSleep, previous, now)) {
            // The word that the PC woke may come after this tick.
            const core::Sleep sleep{m_lastSleep.from, m_lastSleep.to.isValid() ? m_lastSleep.to : now};
            forms::ShowMessage(core::asleepScheduleMessage(QString::fromLatin1(row.action), row.date->date(),
                                                           row.time->time(), sleep, m_formats));
        } else {
            forms::ShowMessage(core::missedScheduleMessage(QString::fromLatin1(row.action), row.date->date(),
                                                           row.time->time(), previous, now, m_formats));
        }
        return false;
    case core::Schedule::Outcome::Nothing:
        break;
    }
    return false;
}

// A row's tick: its own step, then its schedule, which acts by clicking the row's button, so it runs whatever a
// user's click runs. One reading of the clock serves both.
void TForm1::rowTimer(forms::ScheduleRow& row)
{
    const QDateTime now = m_clock.now();
    (this->*row.everyTick)(now);
    if (scheduleDue(row, now))
        (this->*row.whenDue)(row);
    // A moment that came, or that the clock went back before, changes what the PC is kept awake for; nothing is
    // asked of the system on a tick that changes nothing.
    if (row.schedule.pending(row.moment(), now) != row.pending)
        followPending(now);
}

void TForm1::Timer1Timer()
{
    rowTimer(m_rows[DisconnectRow]);
}

void TForm1::Timer3Timer()
{
    rowTimer(m_rows[ConnectRow]);
}

void TForm1::Timer5Timer()
{
    rowTimer(m_rows[PowerOffRow]);
}

void TForm1::showClockWhileShown(const QDateTime& now)
{
    if (!m_sleeping)
        showClock(now);
}

void TForm1::clickAsScheduled(forms::ScheduleRow& row)
{
    row.button->click();
}

// The message and the status wait for the dialer's word: a hang-up that failed shows why instead.
void TForm1::hangUpAsScheduled(forms::ScheduleRow& row)
{
    m_hangUpBySchedule = true;
    row.button->click();
    m_hangUpBySchedule = false;
}

void TForm1::Button1Click()
{
    const QString entry = edtEntry->text();
    startDialer(core::connectCommand(entry, edtUser->text(), edtPass->text()), entry, QString());
}

void TForm1::Button2Click()
{
    startDialer(core::disconnectCommand(), std::nullopt,
                m_hangUpBySchedule ? QStringLiteral("you have now been disconnected from the internet") : QString());
}

void TForm1::Button3Click()
{
    requestPowerOff(PowerOffDelaySeconds);
}

// This machine, and a power-off: what the button says.
void TForm1::requestPowerOff(quint16 seconds)
{
    const os::ShutDownAnswer answer =
        m_system.TimedShutDown(os::LocalComputer, PowerOffMessage, seconds, true, false,
                               [](const QString& failure) { forms::ShowMessage(failure); });
    if (!answer.accepted) {
        forms::ShowMessage(QStringLiteral("function failed..."));
        return;
    }
    const QDateTime now = m_clock.now();
    // The notice names the moment the system holds, where it tells one: a password asked for on the way, or a
    // second that turned meanwhile, must not make the two differ.
    if (answer.moment)
        m_powerOffDeadline = answer.moment;
    else if (!m_powerOffDeadline || !answer.keptPending)
        m_powerOffDeadline = now.addSecs(seconds);
    showPowerOffNotice(now);
    followPending(now);
    // Its notice counts down every second, also while the main window sleeps.
    planWake();
}

void TForm1::CancelPowerOffClick()
{
    const QString failure = m_system.CancelShutDown();
    if (!failure.isEmpty()) {
        // The PC still goes down: the notice stays to say so.
        forms::ShowMessage(failure);
        return;
    }
    powerOffOver();
}

void TForm1::showPowerOffNotice(const QDateTime& now)
{
    if (!PowerOffNotice) {
        PowerOffNotice = new forms::TPowerOffNotice(PowerOffMessage);
        connect(PowerOffNotice->btnCancel, &QPushButton::clicked, this, &TForm1::CancelPowerOffClick);
    }
    PowerOffNotice->present(*m_powerOffDeadline, now, m_formats);
    // The desktop's own warning too, where it has one: it reaches the user when the notice cannot come on top.
    const QPointer<TForm1> self(this);
    m_system.showPowerOffWarning(core::powerOffAtText(*m_powerOffDeadline, now, m_formats), PowerOffMessage, [self] {
        if (self)
            self->CancelPowerOffClick();
    });
}

// On the power-off timer's tick while a power-off is pending: the countdown moves on, and the warnings go when
// the system reports the power-off gone (cancelled from elsewhere, or past).
void TForm1::followPowerOff(const QDateTime& now)
{
    if (!m_powerOffDeadline)
        return;
    if (m_system.shutDownPending() == false) {
        powerOffOver();
        return;
    }
    if (PowerOffNotice && PowerOffNotice->isVisible())
        PowerOffNotice->showTimeLeft(*m_powerOffDeadline, now);
}

void TForm1::powerOffOver()
{
    m_powerOffDeadline.reset();
    if (PowerOffNotice)
        PowerOffNotice->close();
    m_system.closePowerOffWarning();
    followPending(m_clock.now());
    planWake();
}

// What is still to come keeps the PC from sleeping for idleness until it comes: the system is told when that
// changes, the earliest named.
void TForm1::followPending(const QDateTime& now)
{
    std::vector<core::PendingAction> pending;
    for (forms::ScheduleRow& row : m_rows) {
        row.pending = row.schedule.pending(row.moment(), now);
        if (row.pending)
            pending.push_back({QString::fromLatin1(row.action), QDateTime(row.date->date(), row.time->time())});
    }
    for (const std::optional<QDateTime>& deadline : {m_powerOffDeadline, m_powerOffAcrossSleep}) {
        if (deadline)
            pending.push_back({QStringLiteral("power-off"), *deadline});
    }
    const QString reason = core::keepAwakeReason(pending, m_formats);
    if (reason == m_keptAwakeFor)
        return;
    m_keptAwakeFor = reason;
    m_system.keepAwake(reason);
}

void TForm1::sleepChanged(bool asleep)
{
    const QDateTime now = m_clock.now();
    if (asleep) {
        m_lastSleep = {now, {}};
        if (!m_powerOffDeadline)
            return;
        // The system lets go of the power-off for the sleep; it is asked again on waking if still to come.
        m_powerOffAcrossSleep = std::exchange(m_powerOffDeadline, std::nullopt);
        if (PowerOffNotice)
            PowerOffNotice->close();
        m_system.closePowerOffWarning();
        return;
    }
    // A wake told twice, or after a sleep never heard of, tells nothing new.
    if (!m_lastSleep.from.isValid() || m_lastSleep.to.isValid())
        return;
    m_lastSleep.to = now;
    if (!m_powerOffAcrossSleep)
        return;
    const QDateTime deadline = *std::exchange(m_powerOffAcrossSleep, std::nullopt);
    const qint64 msLeft = now.msecsTo(deadline);
    if (msLeft > 0) {
        // Rounded up: never before the moment the user was told.
        requestPowerOff(static_cast<quint16>(std::min<qint64>((msLeft + 999) / 1000, PowerOffDelaySeconds)));
        return;
    }
    followPending(now);
    planWake();
    forms::ShowMessage(core::asleepScheduleMessage(QStringLiteral("power-off"), deadline.date(), deadline.time(),
                                                   m_lastSleep, m_formats));
}

// The dialer runs on its own; when it reports, a failure is shown, and a success refreshes the status (after
// `doneMessage`, where there is one). A dialer that cannot start says so at once.
void TForm1::startDialer(const core::DialCommand& command, const std::optional<QString>& entry,
                         const QString& doneMessage)
{
    const QPointer<TForm1> self(this);
    const auto finished = [self, entry, doneMessage](const QString& failure) {
        if (!self)
            return;
        if (!failure.isEmpty()) {
            forms::ShowMessage(core::dialFailureMessage(entry, failure));
            return;
        }
        if (!doneMessage.isEmpty())
            forms::ShowMessage(doneMessage);
        if (self)
            self->StatusRefresh();
    };
    const QString failure =
        command.refusal.isEmpty() ? m_system.launch(command, windowHandle(), finished) : command.refusal;
    if (!failure.isEmpty())
        forms::ShowMessage(failure);
}

void TForm1::StatusRefresh()
{
    setCaption(Label2, core::AddressLabelText(m_system.getIPs()));
    NOLVAR_TRACE("addresses");
    QString kind;
    const bool connected = m_system.GetConnectionKind(kind);
    setCaption(Label4, core::ConnectionLabelText(connected, kind));
}

void TForm1::Close1Click()
{
    close();
}

void TForm1::Authr1Click()
{
    showModal(m_autore);
}

void TForm1::Fendrastoinfo1Click()
{
    showModal(m_infoSw);
}

void TForm1::Help1Click()
{
    showModal(m_guide);
}

void TForm1::showModal(const WindowMaker& window)
{
    if (QDialog* dialog = window ? window() : nullptr)
        dialog->exec();
}

void TForm1::changeEvent(QEvent* event)
{
    // Regional settings changed while running: the clock texts and the pickers follow them.
    if (event->type() == QEvent::LocaleChange)
        applyLocale(QLocale::system());
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        followVisibility();
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (QWindow* window = windowHandle(); window && window != m_platformWindow) {
        m_platformWindow = window;
        // Whether it is on the screen (a window manager unmaps a minimised window) is the platform window's to say.
        window->installEventFilter(this);
        m_system.keepFlashing(window, FlashRateMs);
    }
    followVisibility();
}

void TForm1::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    followVisibility();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && watched == windowHandle()) {
        m_exposedOnce = m_exposedOnce || windowHandle()->isExposed();
        followVisibility();
    }
    return QMainWindow::eventFilter(watched, event);
}

// Hidden, minimised or off the screen (unmapped), once it has been on it; on Wayland wherever Qt can tell.
bool TForm1::hiddenFromUser() const
{
    const QWindow* window = windowHandle();
    return m_exposedOnce && (!isVisible() || isMinimized() || !window || !window->isExposed());
}

void TForm1::followVisibility()
{
    const bool sleeping = hiddenFromUser();
    if (sleeping == m_sleeping)
        return;
    m_sleeping = sleeping;
    if (sleeping) {
        for (forms::ScheduleRow& row : m_rows)
            row.timer->setEnabled(false);
        planWake();
        return;
    }
    m_system.cancelWallClockAlarm();
    ClockCheck->stop();
    for (forms::ScheduleRow& row : m_rows)
        row.timer->setEnabled(true);
    // Current at once, not at the next tick.
    showClock(m_clock.now());
}

// While nobody sees the window nothing ticks but what is due: the thread sleeps until the next moment a schedule
// can act, and wakes at once where the system says the clock changed under it (set, a resume, a new time zone).
// Its own check every ClockCheckMs (the Qt timer runs on the monotonic clock) catches what the system cannot tell,
// such as a clock that changes for this program alone.
void TForm1::planWake()
{
    if (!m_sleeping)
        return;
    // A pending power-off's notice counts down every second.
    m_rows[PowerOffRow].timer->setEnabled(m_powerOffDeadline.has_value());
    const QDateTime now = m_clock.now();
    std::optional<QDateTime> due;
    for (const forms::ScheduleRow& row : m_rows) {
        if (row.timer->enabled())
            continue;
        const std::optional<QDateTime> rowDue = row.schedule.nextDue(row.moment(), now);
        if (rowDue && (!due || *rowDue < *due))
            due = rowDue;
    }
    const QPointer<TForm1> self(this);
    m_system.setWallClockAlarm(due ? std::optional<qint64>(due->toMSecsSinceEpoch()) : std::nullopt, [self] {
        if (self)
            self->ClockCheckTimer();
    });
    const qint64 wait = due ? now.msecsTo(*due) + forms::TTimer::BoundarySlackMs : ClockCheckMs;
    ClockCheck->start(static_cast<int>(std::clamp<qint64>(wait, 0, ClockCheckMs)));
}

void TForm1::ClockCheckTimer()
{
    if (!m_sleeping)
        return;
    m_system.cancelWallClockAlarm();
    ClockCheck->stop();
    for (forms::ScheduleRow& row : m_rows)
        row.timer->tickNow();
    // Planned from what the ticks leave, after them.
    QMetaObject::invokeMethod(this, &TForm1::planWake, Qt::QueuedConnection);
}
