// TSerialNrHelpForm: the small dialog that shows where the docking
// station's serial number is printed.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TSerialNrHelpForm : public QDialog {
    Q_OBJECT
public:
    explicit TSerialNrHelpForm(QWidget* parent = nullptr);

    QLabel* SnImage = nullptr;
    QPushButton* RegisterBtn = nullptr;

private:
    void RegisterBtnClick();
};
