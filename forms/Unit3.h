#pragma once

#include <QDialog>

/** The author's details with the mail link; shown modally from the "&?" menu and hidden, never rebuilt, when closed. */
class TFrmAutore : public QDialog {
    Q_OBJECT
public:
    explicit TFrmAutore(QWidget* parent = nullptr);
};
