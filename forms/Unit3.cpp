#include "Unit3.h"

#include "forms/Look.h"

TFrmAutore::TFrmAutore(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAutore"));
    setWindowTitle(QStringLiteral("Autor Info"));
    forms::applyDesignLook(this);
    resize(370, 206);
}
