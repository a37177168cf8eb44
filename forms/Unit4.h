#pragma once

#include "forms/InfoWindow.h"

class QPlainTextEdit;
class QPushButton;

/** The guide; shown modally from the "&?" menu and hidden, never rebuilt, when closed. */
class TForm4 : public forms::InfoWindow {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1;
    QPushButton* BitBtn1;
};
