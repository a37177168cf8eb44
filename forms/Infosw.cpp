#include "Infosw.h"

#include "forms/Look.h"

TFrmInfoSw::TFrmInfoSw(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmInfoSw"));
    setWindowTitle(QStringLiteral("Fendrasto info"));
    forms::applyDesignLook(this);
    resize(785, 423);
}
