#pragma once

#include <QDialog>

/** The short guide; shown modally from the "&?" menu and hidden, never rebuilt, when closed. */
class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);
};
