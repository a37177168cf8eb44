#pragma once

#include <QDialog>

/** The software information with the usage licence; shown modally from the "&?" menu and hidden, never rebuilt, when
 * closed. */
class TFrmInfoSw : public QDialog {
    Q_OBJECT
public:
    explicit TFrmInfoSw(QWidget* parent = nullptr);
};
