#pragma once
// The main window: folder tree, files and image previews, the lower tabs.

#include <QMainWindow>

class TDialogMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TDialogMain(QWidget *parent = nullptr);
};
