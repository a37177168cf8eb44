#include "core/Clock.h"
#include "forms/Infosw.h"
#include "forms/Look.h"
#include "forms/Unit1.h"
#include "forms/Unit3.h"
#include "forms/Unit4.h"
#include "system/System.h"

#include <QApplication>
#include <QIcon>

int main(int, char* argv[])
{
    // The program takes no arguments: Qt is shown the program name only.
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("Vimbrel"));
    forms::loadDesignFonts();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/nolvar-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    // Lets Wayland desktops match the window with the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("nolvar"));

    core::SystemClock clock;
    const std::unique_ptr<os::System> system = os::createSystem();

    TForm1 Form1(*system, clock);
    TFrmInfoSw FrmInfoSw;
    TFrmAutore FrmAutore(*system);
    TForm4 Form4;
    Form1.setInformationWindows(&FrmInfoSw, &FrmAutore, &Form4);

    Form1.show();
    return QApplication::exec();
}
