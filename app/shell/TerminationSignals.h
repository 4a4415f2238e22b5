// The signals a program is ended with from outside: SIGTERM at logout and
// shutdown, SIGHUP when its terminal goes, SIGINT for Ctrl+C. They reach
// the GUI thread's event loop as `received`: the handler only writes the
// signal's number into a pipe whose read end a socket notifier watches, so
// nothing else runs inside the handler.
#pragma once

#include <QObject>
#include <array>
#include <csignal>

class QSocketNotifier;

class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    // Takes the signals over from the handlers before it; one at a time.
    explicit TTerminationSignals(QObject* parent = nullptr);
    // Gives the signals back to the handlers before it.
    ~TTerminationSignals() override;

    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    // Emits `received` for each signal caught and not yet told, without
    // waiting for the notifier: a signal caught while another loop ran may
    // not have been dispatched yet.
    void ReadPending();

signals:
    void received(int signalNumber);

private:
    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGHUP, SIGINT};
    std::array<int, 2> pipe_{-1, -1};
    std::array<struct sigaction, kSignals.size()> previous_{};
    QSocketNotifier* notifier_ = nullptr;
};
