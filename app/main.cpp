#include "core/Clock.h"
#include "forms/Infosw.h"
#include "forms/Look.h"
#include "forms/Unit1.h"
#include "forms/Unit3.h"
#include "forms/Unit4.h"
#include "system/System.h"

#include <QApplication>
#include <QIcon>

#include <memory>

namespace {

template <typename Window, typename... Arguments>
QDialog* made(std::unique_ptr<Window>& window, Arguments&... arguments)
{
    if (!window)
        window = std::make_unique<Window>(arguments...);
    return window.get();
}

} // namespace

int main(int, char* argv[])
{
    // The program takes no arguments: Qt is shown the program name only.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Vimbrel"));
    forms::loadDesignFonts();
    // Menus and message boxes in the windows' face too: a second face would be loaded for them alone.
    QApplication::setFont(forms::designFont());
    QIcon icon;
    // Window icons go to the X server in every size given, at each start; the larger sizes come from the
    // installed desktop entry's icon theme instead.
    for (int size : {16, 24, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/nolvar-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    // Lets Wayland desktops match the window with the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("nolvar"));

    core::SystemClock clock;
    const std::unique_ptr<os::System> system = os::createSystem();

    // The information windows are made when first asked for, not at start-up: nobody waits for them then.
    std::unique_ptr<TFrmInfoSw> FrmInfoSw;
    std::unique_ptr<TFrmAutore> FrmAutore;
    std::unique_ptr<TForm4> Form4;
    TForm1 Form1(*system, clock);
    Form1.setInformationWindows([&] { return made(FrmInfoSw); }, [&] { return made(FrmAutore, *system); },
                                [&] { return made(Form4); });

    Form1.show();
    return QApplication::exec();
}
