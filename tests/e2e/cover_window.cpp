// Another program's window for the Wayland tests: shown maximised with the title given, it covers whatever the
// user had on screen, as any window the user opens does.

#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QLabel window(QStringLiteral("Another program's window"));
    window.setWindowTitle(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Cover"));
    // Dark, so screenshots tell it from the windows it covers.
    window.setAlignment(Qt::AlignCenter);
    window.setStyleSheet(QStringLiteral("background: #2e3440; color: white; font-size: 24px"));
    window.showMaximized();
    return QApplication::exec();
}
