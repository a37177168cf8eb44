#include "core/Clock.h"
#include "core/StartupTrace.h"
#include "forms/Infosw.h"
#include "forms/Look.h"
#include "forms/Unit1.h"
#include "forms/Unit3.h"
#include "forms/Unit4.h"
#include "system/System.h"

#include <QApplication>
#include <QEvent>

#include <memory>

namespace {

template <typename Window, typename... Arguments>
QDialog* made(std::unique_ptr<Window>& window, Arguments&... arguments)
{
    if (!window)
        window = std::make_unique<Window>(arguments...);
    return window.get();
}

#ifdef NOLVAR_STARTUP_TRACE
// Marks the main window's first paint.
class FirstFrame : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            NOLVAR_TRACE("first paint");
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_painted = false;
};
#endif

} // namespace

int main(int, char* argv[])
{
    NOLVAR_TRACE("main");
    os::prepareProcess();
    // The program takes no arguments: Qt is shown the program name only.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    NOLVAR_TRACE("application");
    QApplication::setApplicationName(QStringLiteral(NOLVAR_APPLICATION_NAME));
    QApplication::setStyle(forms::designStyle());
    // The system's answers for the status labels are sought while the window is built.
    const std::unique_ptr<os::System> system = os::createSystem();
    system->prefetchStatus();
    NOLVAR_TRACE("system");
    forms::loadDesignFonts();
    // Menus and message boxes in the windows' face too: a second face would be loaded for them alone.
    QApplication::setFont(forms::designFont());
    NOLVAR_TRACE("design fonts");
    QApplication::setWindowIcon(forms::programIcon());
    // Lets Wayland desktops match the window with the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("nolvar"));
    NOLVAR_TRACE("window icon");

    core::SystemClock clock;

    // The information windows are made when first asked for, not at start-up: nobody waits for them then.
    std::unique_ptr<TFrmInfoSw> FrmInfoSw;
    std::unique_ptr<TFrmAutore> FrmAutore;
    std::unique_ptr<TForm4> Form4;
    TForm1 Form1(*system, clock);
    Form1.setInformationWindows([&] { return made(FrmInfoSw); }, [&] { return made(FrmAutore, *system); },
                                [&] { return made(Form4); });

    NOLVAR_TRACE("main window built");
#ifdef NOLVAR_STARTUP_TRACE
    FirstFrame firstFrame;
    Form1.installEventFilter(&firstFrame);
#endif
    Form1.show();
    NOLVAR_TRACE("shown");
    return QApplication::exec();
}
