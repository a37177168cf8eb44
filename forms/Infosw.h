#pragma once

#include "forms/InfoWindow.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

/** The software information with the usage licence; shown modally from the "&?" menu, hidden when closed. */
class TFrmInfoSw : public forms::InfoWindow {
    Q_OBJECT
public:
    explicit TFrmInfoSw(QWidget* parent = nullptr);

    QLabel* Label1;
    QPlainTextEdit* Memo1;
    QPushButton* OKButton;

public slots:
    void FormCreate();
};
