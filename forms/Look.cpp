#include "Look.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace forms {

void loadDesignFonts()
{
    // fontconfig does not read Wine's own font folder, so its metric-compatible faces are added here. Its
    // tahomabd.ttf draws no heavier than the regular face, so bold is left to Qt to embolden from that one.
    const QDir wineFonts(QStringLiteral("/usr/share/wine/fonts"));
    for (const char* file : {"tahoma.ttf", "ms_sans_serif.ttf"}) {
        const QString path = wineFonts.filePath(QString::fromLatin1(file));
        if (QFile::exists(path))
            QFontDatabase::addApplicationFont(path);
    }
}

QFont designFont(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QLabel* makeLabel(QWidget* parent, const char* name, int x, int y, const QString& text, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    if (bold)
        label->setFont(designFont(11, true));
    label->move(x, y);
    label->adjustSize();
    return label;
}

void applyDesignLook(QWidget* window)
{
    window->setFont(designFont());
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

} // namespace forms
