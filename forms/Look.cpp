#include "Look.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIconEngine>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QResource>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace forms {

namespace {

// An icon of the base style, asked of it only when the icon is first drawn or measured.
class DeferredStandardIcon : public QIconEngine {
public:
    DeferredStandardIcon(const QStyle* style, QStyle::StandardPixmap which)
        : m_style(style)
        , m_which(which)
    {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DeferredStandardIcon(*this); }

private:
    const QIcon& icon()
    {
        if (!m_icon)
            m_icon = m_style ? m_style->standardIcon(m_which) : QIcon();
        return *m_icon;
    }

    QPointer<const QStyle> m_style;
    QStyle::StandardPixmap m_which;
    std::optional<QIcon> m_icon;
};

class DesignStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return QIcon(new DeferredStandardIcon(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

// fontconfig does not read Wine's own font folder, so its metric-compatible faces are added from there.
void addWineFont(const char* file)
{
    const QString path = QDir(QStringLiteral("/usr/share/wine/fonts")).filePath(QString::fromLatin1(file));
    if (QFile::exists(path))
        QFontDatabase::addApplicationFont(path);
}

} // namespace

void loadDesignFonts()
{
    // Its tahomabd.ttf draws no heavier than the regular face, so bold is left to Qt to embolden from that one.
    addWineFont("tahoma.ttf");
}

QFont buttonFont()
{
    static const bool loaded = (addWineFont("ms_sans_serif.ttf"), true);
    Q_UNUSED(loaded);
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    font.setBold(true);
    return font;
}

QStyle* designStyle()
{
    return new DesignStyle;
}

QIcon programIcon()
{
    // Raw pixels straight from the executable: decoding PNG files would load every image-format plugin Qt has
    // (each is asked whether it reads PNG first), with their libraries, at every start.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64}) {
        const QResource pixels(QStringLiteral(":/icons/nolvar-%1.rgba").arg(size));
        if (pixels.compressionAlgorithm() != QResource::NoCompression || pixels.size() != qint64(size) * size * 4)
            continue;
        icon.addPixmap(QPixmap::fromImage(QImage(pixels.data(), size, size, QImage::Format_RGBA8888)));
    }
    return icon;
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

int captionGrowth(const QPushButton* button, int designedWidth)
{
    // A face's metrics differ a little from one text renderer to another: where the designed face is there, the
    // design holds as it is.
    if (QFontInfo(button->font()).family() == designFont().family())
        return 0;
    return std::max(0, button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() - designedWidth);
}

} // namespace forms
