#pragma once

#include <QFont>

class QLabel;
class QString;
class QWidget;

namespace forms {

/** Registers the Tahoma and MS Sans Serif faces that Debian's fonts-wine ships, where it is installed. */
void loadDesignFonts();

/** Tahoma at a pixel height, with close sans-serif faces standing in where it is missing. */
QFont designFont(int pixelSize = 11, bool bold = false);

/** A plain-text label at x, y that sizes itself to its text (Tahoma 11 px, bold when asked). */
QLabel* makeLabel(QWidget* parent, const char* name, int x, int y, const QString& text, bool bold = false);

/** The look every window of this program shares: Tahoma 11 px on the button-face colour. */
void applyDesignLook(QWidget* window);

} // namespace forms
