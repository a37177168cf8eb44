#pragma once

#include <QFont>
#include <QIcon>

class QLabel;
class QPushButton;
class QString;
class QStyle;
class QWidget;

namespace forms {

/** Registers the Tahoma face that Debian's fonts-wine ships, where it is installed: the face of every window. */
void loadDesignFonts();

/**
 * MS Sans Serif 11 px bold, the OK buttons' face, with close faces standing in where it is missing. Its file (from
 * fonts-wine) is registered at the first call: only the information windows use it.
 */
QFont buttonFont();

/**
 * The application's style: the desktop's own, with the icons that only a crowded tool bar or menu bar shows made
 * when first drawn. A menu bar asks for its extension button's icon as it is built, and that is the one icon which
 * would have Qt load every image-format plugin at start-up.
 */
QStyle* designStyle();

/** The program's icon in the sizes a taskbar and a title bar use. */
QIcon programIcon();

/** Tahoma at a pixel height, with close sans-serif faces standing in where it is missing. */
QFont designFont(int pixelSize = 11, bool bold = false);

/** A plain-text label at x, y that sizes itself to its text (Tahoma 11 px, bold when asked). */
QLabel* makeLabel(QWidget* parent, const char* name, int x, int y, const QString& text, bool bold = false);

/**
 * How much wider `button`'s caption is in the face at hand than in the designed face, where it is `designedWidth`
 * pixels wide: what the button has to grow by to keep its designed margins, whatever the style. None in the
 * designed face itself, so the designed window stays as it is to the pixel.
 */
int captionGrowth(const QPushButton* button, int designedWidth);

/** The look every window of this program shares: Tahoma 11 px on the button-face colour. */
void applyDesignLook(QWidget* window);

} // namespace forms
