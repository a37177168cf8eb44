// How punctually the main window's clock and schedules follow the wall-clock second, on the real event loop and
// clock: (a) delay from the change of second to Label6 showing it, (b) delay from the start of a schedule's second
// to its button's click. Measured idle and with every core kept busy by spinning processes, first with the window
// shown, then hidden (where the clock rests and only the schedules wake it).

#include "core/Clock.h"
#include "forms/Unit1.h"
#include "system/System.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Acts on nothing: the benchmark must not dial, hang up or power off.
class InertSystem final : public os::System {
public:
    QStringList getIPs() override { return {}; }
    std::optional<quint32> connectedState() override { return std::nullopt; }
    void keepFlashing(QWindow*, int) override {}
    // The window's own timer wakes it at each moment; the clock is not set meanwhile.
    void setWallClockAlarm(std::optional<qint64>, std::function<void()>) override {}
    void cancelWallClockAlarm() override {}
    QString launch(const core::DialCommand&, QWindow*, os::DialFinished) override { return {}; }
    void openLink(const QString&, QWindow*) override {}
    os::ShutDownAnswer TimedShutDown(const QString&, const QString&, quint16, bool, bool,
                                     const os::ReportFailure&) override
    {
        return {true, std::nullopt, false};
    }
    QString CancelShutDown() override { return {}; }
    std::optional<bool> shutDownPending() override { return true; }
    void showPowerOffWarning(const QString&, const QString&, os::CancelPowerOff) override {}
    void closePowerOffWarning() override {}
    void keepAwake(const QString&) override {}
    void watchSleep(os::SleepChange) override {}
};

struct Figures {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

Figures summarise(std::vector<double> samples)
{
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    const auto rank = [&](double q) {
        const auto index = static_cast<std::size_t>(q * static_cast<double>(samples.size()) + 0.999999) - 1;
        return samples[std::min(index, samples.size() - 1)];
    };
    return {rank(0.5), rank(0.99), samples.back()};
}

struct Phase {
    std::vector<double> label;
    std::vector<double> action;
};

qint64 startOfSecond(QDate date, QTime time)
{
    return QDateTime(date, QTime(time.hour(), time.minute(), time.second())).toMSecsSinceEpoch();
}

// Runs the window until `actions` scheduled clicks have happened, each schedule re-armed for the next second.
Phase measure(TForm1& form, int actions)
{
    Phase phase;
    QEventLoop loop;
    QString lastLabel = form.Label6->text();
    bool firstTick = true;

    // Connected after the window's own handlers: runs right after a clock tick wrote Label6.
    const auto labelChanged = [&] {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (form.Label6->text() == lastLabel)
            return;
        lastLabel = form.Label6->text();
        if (!firstTick) // the first change may follow a partial second
            phase.label.push_back(static_cast<double>(now % 1000));
        firstTick = false;
    };
    auto labelWatch1 = QObject::connect(form.Timer1, &forms::TTimer::OnTimer, &loop, labelChanged);
    auto labelWatch3 = QObject::connect(form.Timer3, &forms::TTimer::OnTimer, &loop, labelChanged);

    const auto armNext = [](forms::TDateTimePicker* timePicker, forms::TDateTimePicker* datePicker) {
        const QDateTime next = QDateTime::currentDateTime().addSecs(1);
        timePicker->setTimePart(next.time());
        datePicker->setDatePart(next.date());
    };
    const auto watch = [&](QPushButton* button, forms::TDateTimePicker* timePicker,
                           forms::TDateTimePicker* datePicker) {
        return QObject::connect(button, &QPushButton::clicked, &loop, [&, timePicker, datePicker] {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            phase.action.push_back(static_cast<double>(now - startOfSecond(datePicker->date(), timePicker->time())));
            if (static_cast<int>(phase.action.size()) >= actions)
                loop.quit();
            else
                armNext(timePicker, datePicker);
        });
    };
    auto connectWatch = watch(form.Button1, form.DateTimePicker3, form.DateTimePicker4);
    auto powerOffWatch = watch(form.Button3, form.DateTimePicker5, form.DateTimePicker6);
    armNext(form.DateTimePicker3, form.DateTimePicker4);
    armNext(form.DateTimePicker5, form.DateTimePicker6);

    loop.exec();
    QObject::disconnect(labelWatch1);
    QObject::disconnect(labelWatch3);
    QObject::disconnect(connectWatch);
    QObject::disconnect(powerOffWatch);
    return phase;
}

void print(const char* condition, const char* what, const Figures& f, std::size_t count)
{
    std::printf("%-7s %-7s n=%-4zu median=%6.1f ms  p99=%6.1f ms  max=%6.1f ms\n", condition, what, count, f.median,
                f.p99, f.max);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int actions = 100;
    if (argc > 1)
        actions = std::max(2, QString::fromLocal8Bit(argv[1]).toInt());

    InertSystem system;
    core::SystemClock clock;
    TForm1 form(system, clock);
    form.show();

    std::printf("tick latency over %d scheduled actions per condition\n", actions);
    const int cores = std::max(2, QThread::idealThreadCount());
    // Idle, then with every core kept busy.
    const auto idleAndLoaded = [&] {
        const Phase idle = measure(form, actions);
        std::vector<QProcess*> spinners;
        for (int i = 0; i < cores; ++i) {
            auto* spinner = new QProcess(&app);
            spinner->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            spinner->waitForStarted();
            spinners.push_back(spinner);
        }
        const Phase loaded = measure(form, actions);
        for (QProcess* spinner : spinners) {
            spinner->kill();
            spinner->waitForFinished();
            delete spinner;
        }
        return std::pair{idle, loaded};
    };
    const auto [idle, loaded] = idleAndLoaded();
    form.hide();
    const auto [hiddenIdle, hiddenLoaded] = idleAndLoaded();

    const Figures idleLabel = summarise(idle.label), idleAction = summarise(idle.action);
    const Figures loadedLabel = summarise(loaded.label), loadedAction = summarise(loaded.action);
    const Figures hiddenIdleAction = summarise(hiddenIdle.action), hiddenLoadedAction = summarise(hiddenLoaded.action);
    print("idle", "label", idleLabel, idle.label.size());
    print("idle", "action", idleAction, idle.action.size());
    std::printf("(loaded: %d spinning processes)\n", cores);
    print("loaded", "label", loadedLabel, loaded.label.size());
    print("loaded", "action", loadedAction, loaded.action.size());
    std::printf("(the window hidden: its clock rests)\n");
    print("hidden", "action", hiddenIdleAction, hiddenIdle.action.size());
    print("hidden+", "action", hiddenLoadedAction, hiddenLoaded.action.size());
    std::printf("label_p99_ms=%.1f action_p99_ms=%.1f hidden_action_p99_ms=%.1f\n",
                std::max(idleLabel.p99, loadedLabel.p99), std::max(idleAction.p99, loadedAction.p99),
                std::max(hiddenIdleAction.p99, hiddenLoadedAction.p99));
    return 0;
}
