#pragma once

#include <QApplication>

// The application object. An exception that no command caught reaches
// notify(), where the standard error display shows it; the program goes on.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
