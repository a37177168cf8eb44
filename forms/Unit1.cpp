#include "Unit1.h"

#include "core/ConnectionKind.h"
#include "core/Layout.h"
#include "core/StartupTrace.h"
#include "forms/Dialogs.h"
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

#include <tuple>

using forms::makeLabel;
using forms::TDateTimePicker;

namespace {

// Client area of the design, in pixels at 96 dpi; Qt scales it with the screen.
constexpr int ClientWidth = 427;
constexpr int ClientHeight = 361;

// Each schedule's row as designed: time picker, date picker, action button.
using Row = std::array<core::Span, 3>;
constexpr Row DisconnectRow{{{131, 73}, {210, 82}, {303, 97}}};
constexpr Row ConnectRow{{{128, 73}, {207, 82}, {303, 97}}};
constexpr Row PowerOffRow{{{144, 73}, {223, 82}, {311, 97}}};
constexpr int FrameLeft = 8;
constexpr int FrameWidth = 409;
// What the design leaves right of the last control of a frame, of the frames and of the power-off row.
constexpr int FrameEndMargin = 9;
constexpr int ClientEndMargin = 10;
constexpr int PowerOffRowEndMargin = 19;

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

// The moment a schedule's pickers name, to the second: the date picker's date at the time picker's time of day.
core::LocalSecond scheduledMoment(const TDateTimePicker* timePicker, const TDateTimePicker* datePicker)
{
    return core::localSecond(datePicker->date(), timePicker->time());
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

TForm1::TForm1(os::System& system, const core::Clock& clock, QWidget* parent)
    : QMainWindow(parent)
    , m_system(system)
    , m_clock(clock)
{
    buildLayout();
    NOLVAR_TRACE("layout");
    applyLocale(QLocale::system());
    NOLVAR_TRACE("regional settings");
    FormCreate();
}

TForm1::~TForm1()
{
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
    DateTimePicker1 = placed(new TDateTimePicker(TDateTimePicker::Kind::Time, TabControl2), "DateTimePicker1",
                             DisconnectRow[0], 78, 21);
    DateTimePicker2 = placed(new TDateTimePicker(TDateTimePicker::Kind::Date, TabControl2), "DateTimePicker2",
                             DisconnectRow[1], 78, 21);
    Button2 =
        placed(new QPushButton(QStringLiteral("&Disconneted Now"), TabControl2), "Button2", DisconnectRow[2], 78, 21);

    Label8 = makeLabel(TabControl1, "Label8", 24, 10, QStringLiteral("Connected at:"));
    DateTimePicker3 =
        placed(new TDateTimePicker(TDateTimePicker::Kind::Time, TabControl1), "DateTimePicker3", ConnectRow[0], 10, 21);
    DateTimePicker4 =
        placed(new TDateTimePicker(TDateTimePicker::Kind::Date, TabControl1), "DateTimePicker4", ConnectRow[1], 10, 21);
    Button1 = placed(new QPushButton(QStringLiteral("&Connected Now"), TabControl1), "Button1", ConnectRow[2], 9, 21);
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
    DateTimePicker5 = placed(new TDateTimePicker(TDateTimePicker::Kind::Time, ClientArea), "DateTimePicker5",
                             PowerOffRow[0], 320, 21);
    DateTimePicker6 = placed(new TDateTimePicker(TDateTimePicker::Kind::Date, ClientArea), "DateTimePicker6",
                             PowerOffRow[1], 320, 21);
    Button3 =
        placed(new QPushButton(QStringLiteral("&Power off PC Now"), ClientArea), "Button3", PowerOffRow[2], 320, 21);

    // What a screen reader says for each field: the caption a sighted user reads beside it. A caption that
    // stands for a single field is that field's buddy, which also relates the two.
    const std::pair<QWidget*, QString> fieldNames[] = {
        {edtEntry, QStringLiteral("Connection Name")},
        {edtUser, QStringLiteral("Login")},
        {edtPass, QStringLiteral("Password")},
        {DateTimePicker1, QStringLiteral("Disconnect time")},
        {DateTimePicker2, QStringLiteral("Disconnect date")},
        {DateTimePicker3, QStringLiteral("Connect time")},
        {DateTimePicker4, QStringLiteral("Connect date")},
        {DateTimePicker5, QStringLiteral("Power-off time")},
        {DateTimePicker6, QStringLiteral("Power-off date")},
    };
    for (const auto& [field, name] : fieldNames)
        field->setAccessibleName(name);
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
    Timer1 = named(new TTimer(1000, TTimer::Alignment::WallClock, this), "Timer1");
    // The flasher keeps to the same wall-clock grid, so every other flash shares the second timers' wake-up.
    Timer2 = named(new TTimer(500, TTimer::Alignment::WallClock, this), "Timer2");
    Timer3 = named(new TTimer(1000, TTimer::Alignment::WallClock, this), "Timer3");
    Timer5 = named(new TTimer(1000, TTimer::Alignment::WallClock, this), "Timer5");
    connect(Timer1, &TTimer::OnTimer, this, &TForm1::Timer1Timer);
    connect(Timer2, &TTimer::OnTimer, this, &TForm1::Timer2Timer);
    connect(Timer3, &TTimer::OnTimer, this, &TForm1::Timer3Timer);
    connect(Timer5, &TTimer::OnTimer, this, &TForm1::Timer5Timer);

    // The design gives the client area; the menu bar comes on top of it.
    resize(ClientWidth, ClientHeight + MainMenu1->sizeHint().height());
    m_clientWidth = ClientWidth;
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
    for (TDateTimePicker* picker :
         {DateTimePicker1, DateTimePicker2, DateTimePicker3, DateTimePicker4, DateTimePicker5, DateTimePicker6})
        picker->applyFormats(m_formats, locale);
    fitPickers();
}

// Where a language's longest text does not fit a picker's designed width, or a face other than the designed one
// does not fit a button's caption, the control grows by what is missing and the row's controls to its right move
// along; frames and window grow to hold the rows. What fits keeps the design to the pixel.
void TForm1::fitPickers()
{
    const int timeGrowth = DateTimePicker1->requiredWidth() - DisconnectRow[0].width;
    const int dateGrowth = DateTimePicker2->requiredWidth() - DisconnectRow[1].width;
    const std::tuple<TDateTimePicker*, TDateTimePicker*, QPushButton*, Row> rows[] = {
        {DateTimePicker1, DateTimePicker2, Button2, DisconnectRow},
        {DateTimePicker3, DateTimePicker4, Button1, ConnectRow},
        {DateTimePicker5, DateTimePicker6, Button3, PowerOffRow},
    };
    for (const auto& [time, date, button, designed] : rows) {
        const std::array<QWidget*, 3> controls{time, date, button};
        const std::array<int, 3> growth{timeGrowth, dateGrowth, forms::captionWidth(button) - designed[2].width};
        const Row row = core::widenRow(designed, growth);
        for (std::size_t i = 0; i < controls.size(); ++i)
            controls[i]->setGeometry(row[i].x, controls[i]->y(), row[i].width, controls[i]->height());
    }

    const int frameWidth =
        std::max({FrameWidth, rightEdge(Button2) + FrameEndMargin, rightEdge(Button1) + FrameEndMargin});
    for (QFrame* frame : {TabControl1, TabControl2})
        frame->resize(frameWidth, frame->height());
    const int clientWidth =
        std::max({ClientWidth, FrameLeft + frameWidth + ClientEndMargin, rightEdge(Button3) + PowerOffRowEndMargin});
    // Whatever width the user gave the window is kept, less or more what the rows need.
    resize(width() + clientWidth - m_clientWidth, height());
    m_clientWidth = clientWidth;
}

void TForm1::FormCreate()
{
    DateTimePicker2->setDatePart(m_clock.now().date());
    DateTimePicker1->setTimePart(m_clock.now().time());
    DateTimePicker4->setDatePart(m_clock.now().date());
    DateTimePicker3->setTimePart(m_clock.now().time());
    DateTimePicker6->setDatePart(m_clock.now().date());
    const QDateTime startup = m_clock.now();
    DateTimePicker5->setTimePart(startup.time());
    // The start-up moment is spent from the start: nothing fires until the user sets a picker, however the
    // clock moves.
    m_disconnectSchedule = core::Schedule(startup);
    m_connectSchedule = core::Schedule(startup);
    m_powerOffSchedule = core::Schedule(startup);
    const std::pair<std::array<TDateTimePicker*, 2>, core::Schedule*> schedules[] = {
        {{DateTimePicker1, DateTimePicker2}, &m_disconnectSchedule},
        {{DateTimePicker3, DateTimePicker4}, &m_connectSchedule},
        {{DateTimePicker5, DateTimePicker6}, &m_powerOffSchedule},
    };
    for (const auto& [pickers, schedule] : schedules) {
        for (TDateTimePicker* picker : pickers)
            connect(picker, &TDateTimePicker::valueSet, this, [schedule] { schedule->arm(); });
    }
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

// Whether a schedule acts at this tick. One the clock jumped past is not acted on, late, but said so; the box
// waits for the user while the ticks go on.
bool TForm1::scheduleDue(core::Schedule& schedule, const TDateTimePicker* timePicker, const TDateTimePicker* datePicker,
                         const QDateTime& now, const QString& action)
{
    const QDateTime previous = schedule.previousTick();
    switch (schedule.tick(scheduledMoment(timePicker, datePicker), now)) {
    case core::Schedule::Outcome::Fire:
        return true;
    case core::Schedule::Outcome::Missed:
        forms::ShowMessage(
            core::missedScheduleMessage(action, datePicker->date(), timePicker->time(), previous, now, m_formats));
        return false;
    case core::Schedule::Outcome::Nothing:
        break;
    }
    return false;
}

// A schedule acts by clicking its button, so it runs whatever a user's click runs. One reading of the clock per
// tick serves the clock labels and the schedule alike.
void TForm1::Timer1Timer()
{
    const QDateTime now = m_clock.now();
    showClock(now);
    if (!scheduleDue(m_disconnectSchedule, DateTimePicker1, DateTimePicker2, now, QStringLiteral("hang-up")))
        return;
    // The message and the status wait for the dialer's word: a hang-up that failed shows why instead.
    m_hangUpBySchedule = true;
    Button2->click();
    m_hangUpBySchedule = false;
}

void TForm1::Timer3Timer()
{
    const QDateTime now = m_clock.now();
    showClock(now);
    if (scheduleDue(m_connectSchedule, DateTimePicker3, DateTimePicker4, now, QStringLiteral("connection")))
        Button1->click();
}

void TForm1::Timer5Timer()
{
    const QDateTime now = m_clock.now();
    followPowerOff(now);
    if (scheduleDue(m_powerOffSchedule, DateTimePicker5, DateTimePicker6, now, QStringLiteral("power-off")))
        Button3->click();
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

// This machine, and a power-off: what the button says.
void TForm1::Button3Click()
{
    const bool accepted = m_system.TimedShutDown(os::LocalComputer, PowerOffMessage, PowerOffDelaySeconds, true, false,
                                                 [](const QString& failure) { forms::ShowMessage(failure); });
    if (!accepted) {
        forms::ShowMessage(QStringLiteral("function failed..."));
        return;
    }
    const QDateTime now = m_clock.now();
    if (!m_powerOffDeadline || !m_system.keptPendingShutDown())
        m_powerOffDeadline = now.addSecs(PowerOffDelaySeconds);
    showPowerOffNotice(now);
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
    PowerOffNotice->showTimeLeft(*m_powerOffDeadline, now);
    PowerOffNotice->present(core::powerOffMomentText(*m_powerOffDeadline, m_formats));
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

void TForm1::Timer2Timer()
{
    m_system.flashWindow(windowHandle());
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
}
