// The floor for start-up time and memory: the least a Qt 6 Widgets program can show, one empty window.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(427, 380);
    window.show();
    return QApplication::exec();
}
