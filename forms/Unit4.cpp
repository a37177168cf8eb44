#include "Unit4.h"

#include "forms/Look.h"

TForm4::TForm4(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Guide"));
    forms::applyDesignLook(this);
    resize(635, 223);
}
